#pragma once
#include <cstdint>

// A descriptor the reporter opened, held with a mark of the file it was
// opened on, so that it is told apart from whatever the program has put under
// the same number since: a daemon closes every descriptor above 2 before it
// serves (close_range, closefrom) and opens files of its own, which take the
// numbers the reporter had; a program dup2s onto a number it did not know was
// taken. The reporter never reads, writes or closes a number that is no longer
// its own. The number and the mark (device, inode and type folded into 32
// bits) make one 64-bit value, stored and exchanged atomically.
using zzcrash_own_descriptor = std::uint64_t;

inline constexpr zzcrash_own_descriptor ZZCRASH_OWN_DESCRIPTOR_NONE = ~zzcrash_own_descriptor{0};

// `fd` with the mark of the file it is open on now; NONE when it is not open.
// Async-signal-safe.
zzcrash_own_descriptor zzcrash_own_descriptor_of(int fd);

// The number of `held` while it is still open on the file it was opened on;
// -1 otherwise, and for NONE. Async-signal-safe.
int zzcrash_own_descriptor_fd(zzcrash_own_descriptor held);

// Closes `held` when it is still the reporter's own; true when it was.
// Async-signal-safe.
bool zzcrash_own_descriptor_close(zzcrash_own_descriptor held);
