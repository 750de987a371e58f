// The two guards that keep a second writer on a queue's folder (another client of
// the project, another process) from losing a record, each shown on its own at the
// one moment they are for: a writer's file filled and not yet renamed to its
// record's name. The program's own renameat stops there once when asked to.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "FileQueueTestSupport.h"
#include "Platform/Foundation/DurableFile.h"
#include "Platform/Testing/TemporaryDirectory.h"
#include "ZeraZov/Delivery/FileQueue/ZeraZovQueueFolder.h"
#include "ZeraZov/Delivery/FileQueue/ZeraZovSpareFiles.h"

namespace zerazov_file_queue_tests {
namespace {

// What the next rename of a writer's file (a temporary or a claimed spare) does
// first, with the folder and the name it renames from; once.
std::mutex beforeRenameLock;
std::function<void(int folder, const std::string& name)> beforeRename;

// A claimed spare's name is its record's with a mark after it.
bool isClaimedSpare(const std::string& name) { return name.ends_with(zerazov::ZeraZovSpareFiles::claimedName("")); }

bool isWritersFile(const std::string& name) {
    return name.find(platform::DurableFile::temporaryMark) != std::string::npos || isClaimedSpare(name);
}

void runBeforeRename(int folder, const char* name) {
    std::function<void(int, const std::string&)> step;
    {
        std::lock_guard guard(beforeRenameLock);
        if (!beforeRename || !isWritersFile(name)) return;
        step = std::exchange(beforeRename, nullptr);
    }
    step(folder, name);
}

}  // namespace
}  // namespace zerazov_file_queue_tests

// Every rename of this program comes here; the C library's does the work.
extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    using Rename = int (*)(int, const char*, int, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat"));
    zerazov_file_queue_tests::runBeforeRename(fromFolder, from);
    return real(fromFolder, from, toFolder, to);
}

namespace zerazov_file_queue_tests {
namespace {

namespace fs = std::filesystem;
using zerazov::ZeraZovFileBackedQueue;

bool existsIn(int folder, const std::string& name) {
    struct stat info {};
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

struct WritersFile {
    const char* what;
    bool fromSpare;  // a spare waits to be claimed; else the record goes to a new file
};
constexpr WritersFile writersFiles[] = {{"new file", false}, {"claimed spare", true}};

// A queue on a folder of its own, with one spare waiting when asked for.
struct GuardedQueue {
    explicit GuardedQueue(bool withSpare) {
        queue.setup({});
        if (!withSpare) return;
        EXPECT_TRUE(queue.add(recordFor(1)).stored);
        queue.deleteNames(peekAll(queue).names);
        queue.finishRemovals();
        EXPECT_EQ(recordFileNames(directory.path() / zerazov::ZeraZovQueueFolder::spareFolderName).size(), 1u);
    }

    platform::TemporaryDirectory directory;
    ZeraZovFileBackedQueue queue{directory.path()};
};

// Taken for a leftover all the same (a clock jumped, a writer stalled): the
// rename fails, and the record is written again rather than lost.
TEST(SecondWriterGuards, AWritersFileThatVanishesBeforeItsRenameIsWrittenAgain) {
    for (const auto& c : writersFiles) {
        SCOPED_TRACE(c.what);
        GuardedQueue q(c.fromSpare);
        std::string vanished;
        {
            std::lock_guard guard(beforeRenameLock);
            beforeRename = [&](int folder, const std::string& name) {
                vanished = name;
                ::unlinkat(folder, name.c_str(), 0);
            };
        }
        EXPECT_TRUE(q.queue.add(recordFor(7)).stored);
        EXPECT_EQ(isClaimedSpare(vanished), c.fromSpare) << vanished;
        EXPECT_EQ(reloadedIds(q.directory.path()), std::vector<std::uint64_t>{7});
    }
}

// A second queue set up on the folder while a writer's file is filled but not
// yet named leaves the file alone: it was written within the last minute.
TEST(SecondWriterGuards, ASecondQueueSetUpWhileAWriterFillsLeavesItsFileAlone) {
    for (const auto& c : writersFiles) {
        SCOPED_TRACE(c.what);
        GuardedQueue q(c.fromSpare);
        std::string filling;
        bool survived = false;
        {
            std::lock_guard guard(beforeRenameLock);
            beforeRename = [&](int folder, const std::string& name) {
                filling = name;
                ZeraZovFileBackedQueue(q.directory.path()).setup({});
                survived = existsIn(folder, name);
            };
        }
        EXPECT_TRUE(q.queue.add(recordFor(7)).stored);
        ASSERT_FALSE(filling.empty()) << "the writer never renamed a file of its own";
        EXPECT_EQ(isClaimedSpare(filling), c.fromSpare) << filling;
        EXPECT_TRUE(survived) << filling << " was taken for a leftover";
        EXPECT_EQ(reloadedIds(q.directory.path()), std::vector<std::uint64_t>{7});
    }
}

}  // namespace
}  // namespace zerazov_file_queue_tests
