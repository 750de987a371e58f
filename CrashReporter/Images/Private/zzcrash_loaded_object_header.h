#pragma once
#include <cstdint>

// Where the loader placed the ELF header of an object of its chain, from
// its bias (l_addr) and its file: at the bias for an object that links its
// first segment at 0, as nearly every one does; past the bias by the address
// the file links that segment at for one linked to a fixed base (which the
// loader places there when it can, at a bias of 0). 0 when the file cannot
// be read. Async-signal-safe, allocates nothing: the file's headers are read
// with open and pread, spending the descriptor reserve when none is free.
std::uint64_t zzcrash_loaded_object_header(std::uint64_t bias, const char* path);
