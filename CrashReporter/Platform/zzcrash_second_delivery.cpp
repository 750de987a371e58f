#include "CrashReporter/Platform/zzcrash_second_delivery.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "CrashReporter/Platform/zzcrash_thread_list.h"

namespace {

struct Arranged {
    std::atomic<zzcrash_thread_t> thread;
    int signal;  // these the owning thread's alone
    zzcrash_delivery_path path;
    siginfo_t info;
};
static_assert(std::atomic<zzcrash_thread_t>::is_always_lock_free);

constexpr std::uint32_t slotCount = ZZCRASH_THREAD_LIST_CAPACITY;
Arranged slots[slotCount];
// How many are arranged: most deliveries are not second ones, and need not look.
std::atomic<int> arranged{0};

// A thread looks from a slot of its own on.
Arranged& slot(zzcrash_thread_t thread, std::uint32_t i) {
    return slots[(static_cast<std::uint32_t>(thread) + i) % slotCount];
}

// The calling thread's slot by `path` (and of `signal` unless it is 0), or null.
Arranged* findOwn(int signal, zzcrash_delivery_path path) {
    if (arranged.load() == 0) return nullptr;
    const zzcrash_thread_t self = gettid();
    for (std::uint32_t i = 0; i < slotCount; ++i) {
        Arranged& taken = slot(self, i);
        if (taken.thread.load() == self && taken.path == path && (signal == 0 || taken.signal == signal)) return &taken;
    }
    return nullptr;
}

void giveBack(Arranged* taken) {
    taken->thread.store(0);
    arranged.fetch_sub(1);
}

}  // namespace

void zzcrash_second_delivery_arrange(int signal, zzcrash_delivery_path path, const siginfo_t* info) {
    const zzcrash_thread_t self = gettid();
    const timespec pause{0, 1'000'000};
    for (;;) {
        for (std::uint32_t i = 0; i < slotCount; ++i) {
            Arranged& taken = slot(self, i);
            zzcrash_thread_t free = 0;
            if (!taken.thread.compare_exchange_strong(free, self)) continue;
            taken.signal = signal;
            taken.path = path;
            taken.info = *info;
            arranged.fetch_add(1);
            return;
        }
        nanosleep(&pause, nullptr);
    }
}

bool zzcrash_second_delivery_take(int signal, zzcrash_delivery_path path) {
    Arranged* taken = findOwn(signal, path);
    if (!taken) return false;
    giveBack(taken);
    return true;
}

bool zzcrash_second_delivery_take_any(zzcrash_delivery_path path, int* signal, siginfo_t* info) {
    Arranged* taken = findOwn(0, path);
    if (!taken) return false;
    *signal = taken->signal;
    *info = taken->info;
    giveBack(taken);
    return true;
}
