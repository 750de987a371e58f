#include "CrashReporter/Platform/Private/zzcrash_port_changes.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include "CrashReporter/Platform/Private/zzcrash_monotonic_clock.h"

namespace {

std::atomic<std::uint32_t> changes{0};
// Receivers asleep: a sender with none to wake makes no system call for them.
std::atomic<std::uint32_t> waiting{0};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

std::uint32_t* word() { return reinterpret_cast<std::uint32_t*>(&changes); }

}  // namespace

std::uint32_t zzcrash_port_changes() { return changes.load(); }

void zzcrash_port_changed() {
    changes.fetch_add(1);
    // A receiver counts itself before the kernel compares the count: either
    // it is seen here, or it sees the new count there and does not sleep.
    if (waiting.load() != 0) syscall(SYS_futex, word(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void zzcrash_port_await_change(std::uint32_t seen, std::int64_t timeout_ms) {
    const timespec timeout{static_cast<time_t>(timeout_ms / 1000), static_cast<long>(timeout_ms % 1000) * 1'000'000};
    waiting.fetch_add(1);
    syscall(SYS_futex, word(), FUTEX_WAIT_PRIVATE, seen, timeout_ms < 0 ? nullptr : &timeout, nullptr, 0);
    waiting.fetch_sub(1);
}

bool zzcrash_port_watch_change(std::uint32_t seen, std::int64_t watch_ns) {
    const std::int64_t until = zzcrash_monotonic_ns() + watch_ns;
    do {
        if (changes.load() != seen) return true;
        sched_yield();
    } while (zzcrash_monotonic_ns() < until);
    return changes.load() != seen;
}
