/*
 * Opens or creates a lock file in a private folder and takes an exclusive flock on it. The
 * constructor waits until the lock is granted; it never throws. On any failure it leaves error_
 * set and fd_ closed, so no lock is held. The lock belongs to the open descriptor, so it lasts
 * while fd_ stays open.
 */
#include "Platform/Foundation/Private/FileLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "Platform/Foundation/DurableFile.h"

namespace platform {
namespace {

// A link in the lock file's place answers ELOOP, which reads better said plainly.
std::string openError(int folder, const std::string& name, const std::filesystem::path& path) {
    // Taken before fstatat, which may overwrite errno.
    const std::string why = DurableFile::errnoText();
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        return path.string() + " is a symbolic link, not a lock file; left alone";
    }
    return path.string() + ": " + why;
}

}  // namespace

FileLock::FileLock(const PrivateFolder& folder, const std::string& name) {
    const auto opened = folder.open();
    if (opened.failed()) {
        error_ = *opened.failure();
        return;
    }
    // O_NOFOLLOW makes a link in the lock file's place fail instead of redirecting the lock
    // elsewhere; 0600 applies only when the file is created.
    fd_.reset(::openat(opened->get(), name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd_.valid()) {
        error_ = openError(opened->get(), name, folder.path() / name);
        return;
    }
    int result = 0;
    // LOCK_EX without LOCK_NB waits for the lock; a signal interrupting the wait retries it.
    do {
        result = ::flock(fd_.get(), LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return;
    error_ = (folder.path() / name).string() + ": " + DurableFile::errnoText();
    fd_.reset();
}

}  // namespace platform
