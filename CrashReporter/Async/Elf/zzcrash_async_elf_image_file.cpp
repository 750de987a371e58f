// The image's file symbol table: listed when the image is listed, its names
// read from the file in a crash.
#include "CrashReporter/Async/Elf/zzcrash_async_elf_image_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "CrashReporter/Async/Elf/Private/zzcrash_async_elf_file.h"

namespace {

using zzcrash::ZZ::async::elf_file;
using zzcrash::ZZ::async::elf_file_is_image;

// Heap memory of the listing, released whatever way it ends.
template <class T>
struct Owned {
    // A failed allocate leaves data null, and freeing null does nothing, so the destructor needs
    // no check.
    T* data = nullptr;
    ~Owned() { std::free(data); }
    bool allocate(std::uint64_t count) { return (data = static_cast<T*>(std::malloc(count * sizeof(T)))) != nullptr; }
};

// The file's symbol table and the string table its names are in.
template <class SectionAt>
bool findSymbolTable(std::uint64_t count, SectionAt sectionAt, Elf64_Shdr* table, Elf64_Shdr* names) {
    // Only the first SHT_SYMTAB whose sh_link names an existing section is used; if its string
    // table can't be read or is too large, no later section is tried.
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!sectionAt(i, table)) return false;
        if (table->sh_type != SHT_SYMTAB || table->sh_link >= count) continue;
        // Keeps every name offset below ZZCRASH_ELF_FILE_NAME, the mark appendFunctions ORs into
        // each stored name.
        return sectionAt(table->sh_link, names) && names->sh_size < ZZCRASH_ELF_FILE_NAME;
    }
    return false;
}

// Rejecting st_value 0 also lets a zero start mean "nothing found" in
// zzcrash_async_elf_file_function_at; the name check keeps st_name inside the string table.
bool isFileFunction(const Elf64_Sym& symbol, std::uint64_t names) {
    return ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_shndx != SHN_UNDEF && symbol.st_value != 0 &&
           symbol.st_name < names && zzcrash_async_elf_symbol_fits(symbol.st_value, symbol.st_size);
}

// Grows `*symbols` by the table's functions; false when memory runs out.
bool appendFunctions(const elf_file& file, const Elf64_Shdr& table, std::uint64_t names,
                     zzcrash_async_elf_symbol** symbols, std::uint64_t* count) {
    // Integer division drops any trailing partial entry.
    const std::uint64_t entries = table.sh_size / sizeof(Elf64_Sym);
    Owned<Elf64_Sym> read;
    if (entries == 0 || !file.holds(table) || !read.allocate(entries) ||
        !file.read(read.data, entries * sizeof(Elf64_Sym), table.sh_offset))
        return false;
    // Room is made for every entry up front, though only functions are kept; *count tracks how
    // many are filled. On failure *symbols and *count are unchanged.
    auto* grown = static_cast<zzcrash_async_elf_symbol*>(std::realloc(*symbols, (*count + entries) * sizeof **symbols));
    if (!grown) return false;
    *symbols = grown;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const Elf64_Sym& symbol = read.data[i];
        if (!isFileFunction(symbol, names)) continue;
        // The 32-bit casts lose nothing because isFileFunction already required the end to fit;
        // reach is left 0 here.
        grown[(*count)++] = {static_cast<std::uint32_t>(symbol.st_value), static_cast<std::uint32_t>(symbol.st_size),
                             symbol.st_name | ZZCRASH_ELF_FILE_NAME, 0};
    }
    return true;
}

}  // namespace

// Nothing about the image changes unless every step succeeds, so a file that can't be read or
// isn't this image leaves file_strtab_size as it was.
void zzcrash_async_elf_add_file_functions(zzcrash_async_elf_image* image, zzcrash_async_elf_symbol** symbols,
                                          std::uint64_t* count) {
    const elf_file file(image->name);
    Elf64_Ehdr header{};
    struct stat status {};
    if (!file.read_header(&header) || fstat(file.fd(), &status) != 0) return;
    Owned<Elf64_Shdr> sections;
    if (header.e_shnum == 0 || !sections.allocate(header.e_shnum) ||
        !file.read(sections.data, header.e_shnum * sizeof(Elf64_Shdr), header.e_shoff))
        return;
    // Reads from the copied header array; indices stay below e_shnum because of findSymbolTable's
    // loop bound and its sh_link check.
    const auto sectionAt = [&sections](std::uint64_t i, Elf64_Shdr* section) {
        *section = sections.data[i];
        return true;
    };
    Elf64_Shdr table{};
    Elf64_Shdr names{};
    if (!elf_file_is_image(image, file, header.e_shnum, sectionAt) ||
        !findSymbolTable(header.e_shnum, sectionAt, &table, &names) ||
        !appendFunctions(file, table, names.sh_size, symbols, count))
        return;
    // Device and inode are kept so a crash-time read can check it still has the same file.
    image->file_strtab_offset = names.sh_offset;
    image->file_strtab_size = names.sh_size;
    image->file_device = status.st_dev;
    image->file_inode = status.st_ino;
}

zzcrash_error_t zzcrash_async_elf_file_function_at(const zzcrash_async_elf_image* image, std::uint64_t pc,
                                                   std::uint64_t* start, char* name, std::uint64_t capacity) {
    // A pc below the bias has no offset in the image.
    if (pc < image->bias) return ZZCRASH_ENOTFOUND;
    const elf_file file(image->name);
    Elf64_Ehdr header{};
    if (!file.read_header(&header)) return ZZCRASH_ENOTFOUND;
    // Section headers are read one at a time from the file, so a crash allocates nothing.
    const auto sectionAt = [&file, &header](std::uint64_t i, Elf64_Shdr* section) {
        return file.read_section(header, i, section);
    };
    Elf64_Shdr table{};
    Elf64_Shdr names{};
    if (!elf_file_is_image(image, file, header.e_shnum, sectionAt) ||
        !findSymbolTable(header.e_shnum, sectionAt, &table, &names))
        return ZZCRASH_ENOTFOUND;
    // The table is read a block at a time onto the stack; the holder with the
    // highest start wins, the first in table order among equal ones.
    const std::uint64_t offset = pc - image->bias;
    constexpr std::uint64_t blockEntries = 64;
    // 64 entries of 24 bytes each, 1536 bytes of stack.
    Elf64_Sym block[blockEntries];
    Elf64_Sym best{};
    const std::uint64_t entries = table.sh_size / sizeof(Elf64_Sym);
    for (std::uint64_t first = 0; first < entries; first += blockEntries) {
        const std::uint64_t count = std::min(blockEntries, entries - first);
        if (!file.read(block, count * sizeof(Elf64_Sym), table.sh_offset + first * sizeof(Elf64_Sym)))
            return ZZCRASH_EINTERNAL;
        for (std::uint64_t i = 0; i < count; ++i) {
            const Elf64_Sym& symbol = block[i];
            const bool holds =
                offset >= symbol.st_value &&
                (symbol.st_size == 0 ? offset == symbol.st_value : offset - symbol.st_value < symbol.st_size);
            // The strict comparison keeps the first of equal starts, and best starts at value 0,
            // which no accepted function has.
            if (holds && isFileFunction(symbol, names.sh_size) && symbol.st_value > best.st_value) best = symbol;
        }
    }
    if (best.st_value == 0) return ZZCRASH_ENOTFOUND;
    // st_name is below the table size, so this can't underflow. The caller's buffer needs capacity
    // + 1 bytes for the terminator. For example, capacity 1024, a table of 5000 and st_name 4990
    // give 10 bytes.
    const std::uint64_t length = std::min(capacity, names.sh_size - best.st_name);
    if (!file.read(name, length, names.sh_offset + best.st_name)) return ZZCRASH_EINTERNAL;
    name[length] = '\0';
    *start = best.st_value + image->bias;
    return ZZCRASH_ESUCCESS;
}

zzcrash_error_t zzcrash_async_elf_file_name(const zzcrash_async_elf_image* image, std::uint32_t offset, char* name,
                                            std::uint64_t capacity) {
    if (image->file_strtab_size == 0 || offset >= image->file_strtab_size) return ZZCRASH_ENOTFOUND;
    const elf_file file(image->name);
    // If the file was replaced since listing, the stored offsets would point into unrelated bytes,
    // so nothing is read.
    if (!file.is(image->file_device, image->file_inode)) return ZZCRASH_ENOTFOUND;
    // The same rule applies as above: the buffer must hold capacity + 1 bytes.
    const std::uint64_t length = std::min(capacity, image->file_strtab_size - offset);
    if (!file.read(name, length, image->file_strtab_offset + offset)) return ZZCRASH_EINTERNAL;
    name[length] = '\0';
    return ZZCRASH_ESUCCESS;
}
