#include "CrashReporter/Platform/zzcrash_descriptor_reserve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>

namespace {

// Enough for the report, a reply port's two ends, the thread list and a
// symbol table read at once.
constexpr int reserveSize = 8;
constexpr int empty = -1;

std::atomic<int> reserve[reserveSize] = {empty, empty, empty, empty, empty, empty, empty, empty};
static_assert(std::atomic<int>::is_always_lock_free);

// Whether `fd` is still open on /dev/null: a program that closed it and
// opened something of its own under that number keeps that.
bool stillOnDevNull(int fd) {
    struct stat opened {};
    return fstat(fd, &opened) == 0 && S_ISCHR(opened.st_mode) && opened.st_rdev == makedev(1, 3);
}

}  // namespace

void zzcrash_descriptor_reserve_fill() {
    for (std::atomic<int>& slot : reserve) {
        if (slot.load() != empty) continue;
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return;
        int expected = empty;
        if (!slot.compare_exchange_strong(expected, fd)) close(fd);
    }
}

bool zzcrash_descriptor_reserve_spend() {
    bool spent = false;
    for (std::atomic<int>& slot : reserve) {
        const int fd = slot.exchange(empty);
        if (fd == empty || !stillOnDevNull(fd)) continue;
        close(fd);
        spent = true;
    }
    return spent;
}
