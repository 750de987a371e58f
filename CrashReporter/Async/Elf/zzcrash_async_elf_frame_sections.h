#pragma once
#include "CrashReporter/Async/Elf/zzcrash_async_elf_image.h"

// The call-frame sections an image's headers in memory do not locate, found
// in its file by its section headers: the .eh_frame of an image linked
// without .eh_frame_hdr (a static program: linkers write the header only for
// dynamic links), and .debug_frame, which is not loaded at all (code built
// without runtime unwind tables), mapped read-only from the file.

// Async-signal-safe (open, pread, mmap), allocates nothing, so that an image
// first seen in a crash is read so too; call it once the image has its name.
// Leaves the image as it was when its file cannot be read or is not the
// loaded image (another build id).
void zzcrash_async_elf_find_frame_sections(zzcrash_async_elf_image* image);
// Unmaps the .debug_frame mapped above.
void zzcrash_async_elf_release_frame_sections(zzcrash_async_elf_image* image);
