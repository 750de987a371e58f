/*
 * Reads an image's file on disk with pread alone: the constructor opens it, spending the
 * descriptor reserve when the process has none left, and the destructor closes it. `read` loops
 * until every byte arrives. Section headers come through a block of up to 32 consecutive headers,
 * kept in mutable members so a const file can refill it. The note scan copies a small note section
 * onto the stack and looks for the GNU build id.
 */
#include "CrashReporter/Async/Elf/Private/zzcrash_async_elf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CrashReporter/Platform/zzcrash_descriptor_reserve.h"

namespace zzcrash::ZZ::async {

// An image's file is opened in a crash too (its symbols, its .debug_frame): a
// process out of descriptors spends the reserve for it.
elf_file::elf_file(const char* path)
    : fd_(path && path[0] ? zzcrash_with_descriptor_room([path] { return open(path, O_RDONLY | O_CLOEXEC); }) : -1) {}

elf_file::~elf_file() {
    if (fd_ >= 0) close(fd_);
}

bool elf_file::read(void* out, std::uint64_t length, std::uint64_t offset) const {
    auto* bytes = static_cast<char*>(out);
    while (length > 0) {
        const ssize_t count = pread(fd_, bytes, length, static_cast<off_t>(offset));
        // A signal before any byte was read retries the same call; a short read carries on from
        // where it stopped.
        if (count < 0 && errno == EINTR) continue;
        // A count of 0 is end of file before `length` bytes, so the read fails rather than
        // spinning.
        if (count <= 0) return false;
        bytes += count;
        length -= static_cast<std::uint64_t>(count);
        offset += static_cast<std::uint64_t>(count);
    }
    return true;
}

bool elf_file::is(std::uint64_t device, std::uint64_t inode) const {
    struct stat status {};
    return fd_ >= 0 && fstat(fd_, &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

bool elf_file::holds(const Elf64_Shdr& section) const {
    struct stat status {};
    std::uint64_t end = 0;
    // Rejects an offset and size whose sum wraps, such as offset 2^64-16 with size 32.
    return fd_ >= 0 && fstat(fd_, &status) == 0 && !__builtin_add_overflow(section.sh_offset, section.sh_size, &end) &&
           end <= static_cast<std::uint64_t>(status.st_size);
}

bool elf_file::read_header(Elf64_Ehdr* header) const {
    return fd_ >= 0 && read(header, sizeof *header, 0) && std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 &&
           header->e_shentsize == sizeof(Elf64_Shdr);
}

bool elf_file::read_section(const Elf64_Ehdr& header, std::uint64_t index, Elf64_Shdr* section) const {
    if (index >= header.e_shnum) return false;
    // An index outside the cached block refills it from that index: index 40 of 100 headers reads
    // 40 to 71.
    if (index < block_first_ || index - block_first_ >= block_count_) {
        const std::uint64_t count = std::min<std::uint64_t>(block_sections, header.e_shnum - index);
        // Cleared first so that a failed read leaves no stale block counted as valid.
        block_count_ = 0;
        if (!read(block_, count * sizeof block_[0], header.e_shoff + index * sizeof block_[0])) return false;
        block_first_ = index;
        block_count_ = count;
    }
    *section = block_[index - block_first_];
    return true;
}

namespace {

constexpr std::uint64_t noteBytesMax = 4096;

}  // namespace

bool elf_notes_hold_build_id(const elf_file& file, const Elf64_Shdr& section, const std::uint8_t uuid[16],
                             bool* found) {
    // A section over 4096 bytes is passed over as holding no build id, and `*found` stays
    // unchanged.
    if (section.sh_size > noteBytesMax) return true;
    std::uint8_t notes[noteBytesMax];
    if (!file.read(notes, section.sh_size, section.sh_offset)) return false;
    const std::uint64_t align = section.sh_addralign == 8 ? 8 : 4;
    // With 4-byte alignment a name of 5 bytes pads to 8.
    const auto padded = [align](std::uint64_t size) { return (size + align - 1) & ~(align - 1); };
    for (std::uint64_t at = 0; at + sizeof(Elf64_Nhdr) <= section.sh_size;) {
        Elf64_Nhdr note{};
        std::memcpy(&note, notes + at, sizeof note);
        const std::uint64_t description = at + sizeof note + padded(note.n_namesz);
        // A description running past the section ends the scan without a match.
        if (description + note.n_descsz > section.sh_size) return true;
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
            std::memcmp(notes + at + sizeof note, "GNU", 4) == 0) {
            *found = true;
            // Compares at most 16 bytes, and a shorter id only its own length.
            return std::memcmp(notes + description, uuid, std::min<std::uint64_t>(note.n_descsz, 16)) == 0;
        }
        at = description + padded(note.n_descsz);
    }
    return true;
}

}  // namespace zzcrash::ZZ::async
