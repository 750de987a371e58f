#include "CrashReporter/Platform/zzcrash_kept_action.h"

#include <atomic>
#include <cstdint>

namespace {

// Two copies, the one in use named by the count of writes: a writer fills
// the other one and then counts, so a reader that finds the count unchanged
// after its copy read a copy no writer touched meanwhile.
struct Kept {
    struct sigaction copies[2];
    std::atomic<std::uint32_t> writes;
    std::atomic_flag writing;
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

Kept kept[NSIG];

}  // namespace

bool zzcrash_kept_action_store(int signal, const struct sigaction& action) {
    Kept& entry = kept[signal];
    if (entry.writing.test_and_set(std::memory_order_acquire)) return false;
    const std::uint32_t writes = entry.writes.load();
    entry.copies[(writes + 1) & 1] = action;
    entry.writes.store(writes + 1);
    entry.writing.clear(std::memory_order_release);
    return true;
}

struct sigaction zzcrash_kept_action(int signal) {
    const Kept& entry = kept[signal];
    for (;;) {
        const std::uint32_t writes = entry.writes.load();
        const struct sigaction copy = entry.copies[writes & 1];
        std::atomic_thread_fence(std::memory_order_acquire);
        if (entry.writes.load(std::memory_order_relaxed) == writes) return copy;
    }
}
