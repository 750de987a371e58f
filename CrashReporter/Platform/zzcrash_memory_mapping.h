#pragma once
#include <cstdint>

// What the list of this process's mappings says of an address.
enum zzcrash_memory_mapping_answer : int {
    ZZCRASH_MAPPING_FOUND = 0,    // [*start, *end) holds it
    ZZCRASH_MAPPING_NONE = 1,     // no mapping holds it
    ZZCRASH_MAPPING_UNKNOWN = 2,  // the list cannot be read: /proc is not mounted (a container, a chroot)
};

// The mapping of this process's memory that holds `address`, as
// /proc/self/maps lists it: [*start, *end). A thread's stack is the mapping
// its stack pointer lies in, whichever thread it is: what the C library
// records of a thread's stack cannot be asked for in a crash (it allocates
// for the main thread and takes a lock for the others). Async-signal-safe,
// allocates nothing: the list is opened (spending the descriptor reserve when
// no descriptor is free) and read a little at a time.
zzcrash_memory_mapping_answer zzcrash_memory_mapping_holding(std::uint64_t address, std::uint64_t* start,
                                                             std::uint64_t* end);

// Where the list cannot be read: the end of the memory mapped without a hole
// from the page of `address` up, looked for `reach` bytes on at most (the
// address's page itself when it is not mapped). A mapping has no hole, so
// the mapping that holds the address ends no later. Async-signal-safe,
// allocates nothing: mincore, which fails on a range with an unmapped page.
std::uint64_t zzcrash_memory_mapped_end(std::uint64_t address, std::uint64_t reach);
