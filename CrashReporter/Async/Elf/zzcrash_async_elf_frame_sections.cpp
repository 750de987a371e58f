#include "CrashReporter/Async/Elf/zzcrash_async_elf_frame_sections.h"

#include <sys/mman.h>

#include <cstring>

#include "CrashReporter/Async/Elf/Private/zzcrash_async_elf_file.h"

namespace {

using zzcrash::ZZ::async::elf_file;

constexpr std::uint64_t pageSize = 4096;

// Whether the section's name in the section-name table is `name`.
bool named(const elf_file& file, const Elf64_Shdr& names, const Elf64_Shdr& section, const char* name) {
    const std::uint64_t length = std::strlen(name) + 1;  // with its NUL
    char read[32] = {};
    if (length > sizeof read || section.sh_name >= names.sh_size || names.sh_size - section.sh_name < length)
        return false;
    return file.read(read, length, names.sh_offset + section.sh_name) && std::memcmp(read, name, length) == 0;
}

// A loaded .eh_frame at its address in memory, when it lies inside the image.
void noteEhFrame(zzcrash_async_elf_image* image, const Elf64_Shdr& section) {
    const std::uint64_t address = image->bias + section.sh_addr;
    const std::uint64_t header = image->image.header_address;
    if (address < header || section.sh_size == 0 || section.sh_size > image->size ||
        address - header > image->size - section.sh_size)
        return;
    image->eh_frame_address = address;
    image->eh_frame_size = section.sh_size;
}

// The file's .debug_frame, mapped private and read-only in whole pages. A
// compressed one is left out: it could not be inflated in a crash.
void mapDebugFrame(zzcrash_async_elf_image* image, const elf_file& file, const Elf64_Shdr& section) {
    if (image->debug_frame_size != 0 || section.sh_size == 0 || (section.sh_flags & SHF_COMPRESSED) ||
        !file.holds(section))
        return;
    const std::uint64_t start = section.sh_offset & ~(pageSize - 1);
    const std::uint64_t length = section.sh_offset - start + section.sh_size;
    void* mapping = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.fd(), static_cast<off_t>(start));
    if (mapping == MAP_FAILED) return;
    image->debug_frame_mapping = reinterpret_cast<std::uintptr_t>(mapping);
    image->debug_frame_mapping_length = length;
    image->debug_frame_address = image->debug_frame_mapping + (section.sh_offset - start);
    image->debug_frame_size = section.sh_size;
}

}  // namespace

void zzcrash_async_elf_find_frame_sections(zzcrash_async_elf_image* image) {
    const elf_file file(image->name);
    Elf64_Ehdr header{};
    if (!file.read_header(&header) || header.e_shstrndx >= header.e_shnum) return;
    const auto sectionAt = [&file, &header](std::uint64_t i, Elf64_Shdr* section) {
        return file.read_section(header, i, section);
    };
    Elf64_Shdr names{};
    if (!sectionAt(header.e_shstrndx, &names) ||
        !zzcrash::ZZ::async::elf_file_is_image(image, file, header.e_shnum, sectionAt))
        return;
    // Only a section of the kind sought has its name read: a loaded one while
    // .eh_frame is still unknown, and any that is not loaded.
    for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        if (!sectionAt(i, &section)) return;
        const bool loaded = (section.sh_flags & SHF_ALLOC) != 0;
        // Some linkers keep the unwind section type the assembler gives .eh_frame.
        const bool unwindType = section.sh_type == SHT_PROGBITS || section.sh_type == SHT_X86_64_UNWIND;
        if (loaded && unwindType && image->eh_frame_address == 0 && named(file, names, section, ".eh_frame"))
            noteEhFrame(image, section);
        else if (!loaded && section.sh_type == SHT_PROGBITS && named(file, names, section, ".debug_frame"))
            mapDebugFrame(image, file, section);
    }
}

void zzcrash_async_elf_release_frame_sections(zzcrash_async_elf_image* image) {
    if (image->debug_frame_mapping != 0)
        munmap(reinterpret_cast<void*>(image->debug_frame_mapping), image->debug_frame_mapping_length);
    image->debug_frame_mapping = 0;
    image->debug_frame_mapping_length = 0;
    image->debug_frame_address = 0;
    image->debug_frame_size = 0;
}
