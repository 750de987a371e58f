#pragma once
#include <time.h>

#include <cstdint>

// Nanoseconds of the monotonic clock. Async-signal-safe.
inline std::int64_t zzcrash_monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Milliseconds of the monotonic clock, for the crash path's deadlines.
// Async-signal-safe.
inline std::int64_t zzcrash_monotonic_ms() { return zzcrash_monotonic_ns() / 1'000'000; }
