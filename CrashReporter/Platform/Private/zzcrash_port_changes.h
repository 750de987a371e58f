#pragma once
#include <cstdint>

// What receivers of the port table wait for: a message sent, a port's pipe
// made anew. They wait on this count in memory, not on the pipes'
// descriptors, so that no close of the program's (a daemon closing every
// descriptor above 2) leaves a receiver asleep on a pipe that is gone, or
// polling a number that is now the program's. Async-signal-safe.

// The count of changes so far, read before a receiver looks at its ports.
std::uint32_t zzcrash_port_changes();
// Counts a change and wakes every receiver waiting.
void zzcrash_port_changed();
// Waits until the count is no longer `seen`, `timeout_ms` at most (negative:
// for ever); a signal may end the wait early.
void zzcrash_port_await_change(std::uint32_t seen, std::int64_t timeout_ms);
// Watches the count for a change, `watch_ns` at most, without sleeping: for a
// receiver whose message is about to come, which a sleep would have wait for
// the kernel to wake it (tens of microseconds on a processor that went idle)
// and its sender pay for the wake. The processor is offered to any other
// thread that wants it all the while, the sender itself on a machine with one.
// True when the count changed.
bool zzcrash_port_watch_change(std::uint32_t seen, std::int64_t watch_ns);
