#pragma once
#include <link.h>

#include <cstddef>
#include <cstdint>

// Where the dynamic loader keeps its record of the objects it loaded (an
// r_debug, the head of the chain a crash reads): the one the program's
// dynamic section names in DT_DEBUG, as the loader gave it to the program (a
// program that refers to _r_debug may hold a copy of it made at startup,
// which the loader never updates), or else the C library's _r_debug (a
// static program, which has no dynamic section or one whose DT_DEBUG nobody
// fills). Not for the crash path.

// From the `count` program headers of a program whose image lies `bias`
// bytes past the addresses they give; its dynamic section is read with
// checked copies. 0 when the dynamic section cannot be read there.
std::uint64_t zzcrash_loader_record_from(const ElfW(Phdr) * headers, std::size_t count, std::uint64_t bias);

// The same for this program, placed where the loader says it placed it: a
// program linked to load anywhere without a header that locates its headers
// (PT_PHDR: a static one does without) gives its placement no other way. 0
// when the loader lists no object with the headers the kernel gave the
// program, or its dynamic section cannot be read.
std::uint64_t zzcrash_loader_record();
