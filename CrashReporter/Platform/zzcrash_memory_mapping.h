#pragma once
#include <cstdint>

// The mapping of this process's memory that holds `address`, as
// /proc/self/maps lists it: [*start, *end). A thread's stack is the mapping
// its stack pointer lies in, whichever thread it is: what the C library
// records of a thread's stack cannot be asked for in a crash (it allocates
// for the main thread and takes a lock for the others). False when no mapping
// holds the address or the list cannot be read. Async-signal-safe, allocates
// nothing: the list is opened (spending the descriptor reserve when no
// descriptor is free) and read a little at a time.
bool zzcrash_memory_mapping_holding(std::uint64_t address, std::uint64_t* start, std::uint64_t* end);
