#pragma once
#include <elf.h>

#include <cstdint>

#include "CrashReporter/Async/Elf/zzcrash_async_elf_image.h"

namespace zzcrash::ZZ::async {

// An image's file, opened read-only for what the loader does not map (its
// section headers, symbol table, debug sections), read with pread alone.
// Async-signal-safe, allocates nothing; closes the descriptor once, whatever
// way the read ends.
class elf_file {
public:
    explicit elf_file(const char* path);
    ~elf_file();
    elf_file(const elf_file&) = delete;
    elf_file& operator=(const elf_file&) = delete;

    // All `length` bytes at `offset`, or false.
    bool read(void* out, std::uint64_t length, std::uint64_t offset) const;
    // Whether it is the file with this device and inode.
    bool is(std::uint64_t device, std::uint64_t inode) const;
    // Whether the section's bytes lie inside the file as it is now: a damaged
    // header may name any length, which is never to be allocated or mapped.
    bool holds(const Elf64_Shdr& section) const;
    int fd() const { return fd_; }
    // The ELF header, when it is an ELF file with section headers of this size.
    bool read_header(Elf64_Ehdr* header) const;
    // Section header `index` of a file whose header is `header`, read with
    // the headers after it a block at a time.
    bool read_section(const Elf64_Ehdr& header, std::uint64_t index, Elf64_Shdr* section) const;

private:
    static constexpr std::uint64_t block_sections = 32;
    int fd_;
    mutable Elf64_Shdr block_[block_sections];
    mutable std::uint64_t block_first_ = 0;
    mutable std::uint64_t block_count_ = 0;
};

// The GNU build id among the notes of a note section, compared with `uuid`:
// false when the notes cannot be read or hold another build id; `*found`
// tells whether they held one.
bool elf_notes_hold_build_id(const elf_file& file, const Elf64_Shdr& section, const std::uint8_t uuid[16], bool* found);

// The sections are read through `sectionAt(index, &section)`: from headers
// read whole, or one at a time from the file.

// The file is the loaded image when its build id is the image's; an image
// without one is taken on its path.
template <class SectionAt>
bool elf_file_is_image(const zzcrash_async_elf_image* image, const elf_file& file, std::uint64_t count,
                       SectionAt sectionAt) {
    bool found = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        Elf64_Shdr section{};
        if (!sectionAt(i, &section)) return false;
        if (section.sh_type == SHT_NOTE && !elf_notes_hold_build_id(file, section, image->uuid, &found)) return false;
        if (found) return true;
    }
    return !image->has_uuid;
}

}  // namespace zzcrash::ZZ::async
