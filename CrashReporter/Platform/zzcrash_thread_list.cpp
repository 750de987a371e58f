/*
 * Lists the calling process's threads by reading /proc/self/task with raw getdents64 calls and
 * parsing each linux_dirent64 record's name as a decimal thread id. The ids go into a
 * fixed-capacity list, which is marked incomplete when more threads are found than it can hold.
 * The directory is opened through zzcrash_with_descriptor_room, read in a loop until the end or an
 * error, and closed.
 */
#include "CrashReporter/Platform/zzcrash_thread_list.h"

#include "CrashReporter/Platform/zzcrash_descriptor_reserve.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// The fixed part of a linux_dirent64 record: inode, offset, record length, type.
constexpr std::size_t recordLengthOffset = 16;
// 8 bytes of inode, 8 of offset, 2 of record length and 1 of type put the name at byte 19, just as
// the length sits at byte 16.
constexpr std::size_t nameOffset = 19;

// A thread id from a directory entry's name; -1 for "." and "..".
zzcrash_thread_t threadFromName(const char* name) {
    // Names "." and ".." start with a dot and fail this digit test; "1234" gives 1234.
    if (*name < '0' || *name > '9') return -1;
    zzcrash_thread_t thread = 0;
    for (; *name >= '0' && *name <= '9'; ++name) thread = thread * 10 + (*name - '0');
    return thread;
}

void addThread(zzcrash_thread_list* list, zzcrash_thread_t thread) {
    if (thread < 0) return;
    // Once full, later ids are dropped, and complete is cleared so the caller knows the list falls
    // short.
    if (list->count == ZZCRASH_THREAD_LIST_CAPACITY) {
        list->complete = false;
        return;
    }
    list->threads[list->count++] = thread;
}

void addEntries(zzcrash_thread_list* list, const char* buffer, std::size_t length) {
    // The name's first byte must lie inside the filled part. A zero record length would never
    // advance the offset, so it ends the scan.
    for (std::size_t offset = 0; offset + nameOffset < length;) {
        unsigned short recordLength = 0;
        std::memcpy(&recordLength, buffer + offset + recordLengthOffset, sizeof recordLength);
        if (recordLength == 0) return;
        addThread(list, threadFromName(buffer + offset + nameOffset));
        offset += recordLength;
    }
}

}  // namespace

bool zzcrash_thread_list_read(zzcrash_thread_list* list) {
    list->count = 0;
    list->complete = true;
    const int savedErrno = errno;
    const int fd =
        zzcrash_with_descriptor_room([] { return open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return false;
    alignas(8) char buffer[2048];
    bool ok = true;
    for (;;) {
        const long length = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        // A zero length is the end of the directory and a success; any other error ends the read
        // with false.
        if (length <= 0) {
            ok = length == 0;
            break;
        }
        addEntries(list, buffer, static_cast<std::size_t>(length));
    }
    close(fd);
    errno = savedErrno;
    return ok;
}

zzcrash_thread_t zzcrash_thread_self() { return gettid(); }
