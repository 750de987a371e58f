#include "CrashReporter/Platform/zzcrash_descriptor_reserve.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "CrashReporter/Platform/zzcrash_own_descriptor.h"

namespace {

// Enough for the report, a reply port's two ends, the thread list and a
// symbol table read at once.
constexpr unsigned reserveSize = 8;
constexpr zzcrash_own_descriptor empty = ZZCRASH_OWN_DESCRIPTOR_NONE;

std::atomic<zzcrash_own_descriptor> reserve[reserveSize] = {empty, empty, empty, empty, empty, empty, empty, empty};
static_assert(std::atomic<zzcrash_own_descriptor>::is_always_lock_free);
// Whether the reserve is kept at all (filled once: the reporter is on), and
// whether it was spent since it was last filled. A program that never turned
// the reporter on keeps none, whatever spends what it never had.
enum ReserveState : int { notKept, lastFilled, lastSpent };
std::atomic<int> state{notKept};
static_assert(std::atomic<int>::is_always_lock_free);

// Whether the slot is free to fill: empty, or emptied now because its
// descriptor is no longer its own (the number is the program's now, and is not
// closed). False while it holds its own, or when another thread filled or
// spent it meanwhile.
bool freeToFill(std::atomic<zzcrash_own_descriptor>& slot) {
    zzcrash_own_descriptor held = slot.load();
    if (held == empty) return true;
    if (zzcrash_own_descriptor_fd(held) >= 0) return false;
    return slot.compare_exchange_strong(held, empty);
}

// How many to keep: never more than a quarter of the descriptors the process
// may have, so that a program under a low limit (16) keeps room for its own.
unsigned reserveRoom() {
    rlimit limit{};
    if (syscall(SYS_prlimit64, 0, RLIMIT_NOFILE, nullptr, &limit) != 0 || limit.rlim_cur >= 4 * reserveSize)
        return reserveSize;
    return static_cast<unsigned>(limit.rlim_cur / 4);
}

// A descriptor of the reserve's own: an empty memory file, or where the
// system refuses those (an older kernel, a filter of system calls), the read
// end of a pipe of its own. Either is a file no open of the program's can
// name. -1 when neither can be had.
int reserveDescriptor() {
    const int fd = memfd_create("zzcrash-reserve", MFD_CLOEXEC);
    if (fd >= 0 || errno == EMFILE || errno == ENFILE) return fd;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    close(ends[1]);
    return ends[0];
}

}  // namespace

void zzcrash_descriptor_reserve_fill() {
    state.store(lastFilled);
    const unsigned room = reserveRoom();
    for (unsigned i = 0; i < room; ++i) {
        std::atomic<zzcrash_own_descriptor>& slot = reserve[i];
        if (!freeToFill(slot)) continue;
        const int fd = reserveDescriptor();
        if (fd < 0) return;
        zzcrash_own_descriptor expected = empty;
        const zzcrash_own_descriptor made = zzcrash_own_descriptor_of(fd);
        if (made == empty || !slot.compare_exchange_strong(expected, made)) close(fd);
    }
}

void zzcrash_descriptor_reserve_refill() {
    if (state.load() == lastSpent) zzcrash_descriptor_reserve_fill();
}

bool zzcrash_descriptor_reserve_spend() {
    int kept = lastFilled;
    state.compare_exchange_strong(kept, lastSpent);
    bool spent = false;
    for (std::atomic<zzcrash_own_descriptor>& slot : reserve) {
        if (zzcrash_own_descriptor_close(slot.exchange(empty))) spent = true;
    }
    return spent;
}
