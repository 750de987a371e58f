/*
 * Filesystem helpers that report failures to the debug log instead of throwing.
 */
#include "ZeraZov/Core/Storage/FileUtils.h"

#include <system_error>

#include "Platform/Foundation/PrivateFolder.h"
#include "ZeraZov/Core/Utilities/ZeraZovDebugLog.h"

namespace zerazov {

namespace fs = std::filesystem;

// A missing path, or one whose existence check fails, is a no-op; a directory is removed with
// everything in it.
void deleteSafely(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return;
    fs::remove_all(path, error);
    if (error) ZeraZovDebugLog::write("Error trying to delete file " + path.string() + " " + error.message());
}

// An existing path is left as is, even if it is not a directory.
void createDirectoryAtURLIfNeeded(const fs::path& path) {
    std::error_code error;
    if (fs::exists(path, error)) return;
    if (const auto failed = platform::PrivateFolder::makeAll(path); failed.failed()) {
        ZeraZovDebugLog::write("Error creating storage directory: " + *failed);
    }
}

// Any error, such as a missing path, reads as false.
bool directoryExists(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

}  // namespace zerazov
