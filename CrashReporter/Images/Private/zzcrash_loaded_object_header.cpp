/*
 * Finds where the loader placed an object's ELF header. It first checks for the ELF magic at the
 * bias itself. Only when that fails does it open the object's file, take the address its offset-0
 * load segment is linked at, and add that to the bias.
 */
#include "CrashReporter/Images/Private/zzcrash_loaded_object_header.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CrashReporter/Async/zzcrash_async_task.h"
#include "CrashReporter/Platform/zzcrash_descriptor_reserve.h"

namespace {

// The magic is read through a checked copy, so an unmapped bias gives false instead of a fault.
bool isElfAt(std::uint64_t address) {
    char magic[SELFMAG];
    return zzcrash_async_task_copy(ZZCRASH_TASK_SELF, address, 0, magic, sizeof magic) == ZZCRASH_ESUCCESS &&
           std::memcmp(magic, ELFMAG, SELFMAG) == 0;
}

template <class Value>
bool readAt(int fd, std::uint64_t offset, Value* out) {
    // A short read counts as failure, so a truncated file is rejected.
    return pread(fd, out, sizeof *out, static_cast<off_t>(offset)) == static_cast<ssize_t>(sizeof *out);
}

// The address the file links the segment at file offset 0 at, which holds
// the ELF header.
bool firstSegmentAddress(int fd, std::uint64_t* address) {
    Elf64_Ehdr header{};
    // A file whose program-header entries are not Elf64_Phdr-sized is rejected rather than
    // misread.
    if (!readAt(fd, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_phentsize != sizeof(Elf64_Phdr))
        return false;
    for (Elf64_Half i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!readAt(fd, header.e_phoff + i * sizeof segment, &segment)) return false;
        // Example: a library linked at base 0x400000 has its first PT_LOAD at offset 0 with
        // p_vaddr 0x400000; with bias 0 its header is at 0x400000.
        if (segment.p_type != PT_LOAD || segment.p_offset != 0) continue;
        *address = segment.p_vaddr;
        return true;
    }
    return false;
}

}  // namespace

std::uint64_t zzcrash_loaded_object_header(std::uint64_t bias, const char* path) {
    if (isElfAt(bias)) return bias;
    // open, pread and close may change errno; it is restored before returning, so callers see the
    // value they had.
    const int savedErrno = errno;
    const int fd = zzcrash_with_descriptor_room([path] { return open(path, O_RDONLY | O_CLOEXEC); });
    std::uint64_t linked = 0;
    const bool found = fd >= 0 && firstSegmentAddress(fd, &linked);
    if (fd >= 0) close(fd);
    errno = savedErrno;
    // 0 when the file could not be opened or has no load segment at offset 0.
    return found ? bias + linked : 0;
}
