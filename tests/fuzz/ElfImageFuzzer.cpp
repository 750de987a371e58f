// An ELF image as the crash path meets it: a loaded image whose headers,
// dynamic section, hash and symbol tables and unwind tables are trusted in
// nothing, and its file on disk, whose section headers, symbol table,
// .eh_frame and .debug_frame are read at enable time and again in a crash,
// by which time the file may be damaged or replaced. The input is that file,
// after one byte saying what becomes of it once the image is listed. Its
// loaded segments are placed in pages of their own, as the loader would place
// them; the image is listed (as at enable) and read again as a library first
// met in a crash, and both are asked for functions, unwind table entries and
// stack walks. Every read is checked and bounded, so nothing may fault, hang
// or allocate without bound; a function found starts at or below its pc.
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "CrashReporter/Async/Elf/zzcrash_async_elf_frame_sections.h"
#include "CrashReporter/Async/Elf/zzcrash_async_elf_image.h"
#include "CrashReporter/Async/Frames/zzcrash_async_frame_cursor.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/ScratchFolder.h"
#include "tests/fuzz/UnwindSection.h"

namespace {

// The most of an image's address range placed in memory.
constexpr std::uint64_t imageSpan = 4 << 20;

// The file's loaded segments at their addresses relative to the first one
// (the segment at file offset 0), the rest of the span zero: the image as
// the loader leaves it in memory, where the reader finds it.
class PlacedImage {
public:
    PlacedImage(const std::uint8_t* file, std::size_t size) {
        pages_ = mmap(nullptr, imageSpan, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages_ == MAP_FAILED) return;
        Elf64_Ehdr header{};
        if (size < sizeof header) return;
        std::memcpy(&header, file, sizeof header);
        if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phoff > size ||
            (size - header.e_phoff) / sizeof(Elf64_Phdr) < header.e_phnum)
            return;
        const auto* segments = file + header.e_phoff;
        std::uint64_t first = 0;
        for (Elf64_Half i = header.e_phnum; i-- > 0;) {
            const Elf64_Phdr segment = segmentAt(segments, i);
            if (segment.p_type == PT_LOAD && segment.p_offset == 0) first = segment.p_vaddr;
        }
        for (Elf64_Half i = 0; i < header.e_phnum; ++i) place(file, size, segmentAt(segments, i), first);
    }
    ~PlacedImage() {
        if (pages_ != MAP_FAILED) munmap(pages_, imageSpan);
    }
    PlacedImage(const PlacedImage&) = delete;
    PlacedImage& operator=(const PlacedImage&) = delete;

    bool mapped() const { return pages_ != MAP_FAILED; }
    std::uint64_t header() const { return reinterpret_cast<std::uint64_t>(pages_); }

private:
    static Elf64_Phdr segmentAt(const std::uint8_t* segments, Elf64_Half index) {
        Elf64_Phdr segment;
        std::memcpy(&segment, segments + index * sizeof segment, sizeof segment);
        return segment;
    }

    void place(const std::uint8_t* file, std::size_t size, const Elf64_Phdr& segment, std::uint64_t first) {
        const std::uint64_t at = segment.p_vaddr - first;
        if (segment.p_type != PT_LOAD || segment.p_offset >= size || at >= imageSpan) return;
        const std::uint64_t length = std::min({segment.p_filesz, size - segment.p_offset, imageSpan - at});
        std::memcpy(static_cast<std::uint8_t*>(pages_) + at, file + segment.p_offset, length);
    }

    void* pages_ = MAP_FAILED;
};

void keep(std::uint64_t start, const char* name, void* context) {
    auto* found = static_cast<std::uint64_t*>(context);
    found[0] = start;
    found[1] = std::strlen(name);
}

// The function holding the pc, and the frame descriptions the search table
// lists for it.
void lookUp(const zzcrash_async_elf_image* image, std::uint64_t pc) {
    std::uint64_t found[2] = {};
    if (zzcrash_async_elf_symbol_at_pc(image, pc, keep, found) == ZZCRASH_ESUCCESS)
        fuzzing::check(found[0] <= pc, "a function starts at or below the pc");
    std::uint64_t fdes[4];
    std::uint32_t count = 0;
    zzcrash_async_elf_fde_candidates(image, nullptr, pc, fdes, 4, &count);
}

// A walk of a few frames from the pc, over a stack of words that lie in the
// image (return addresses, frame records), with the unwind cache a crash uses.
void walk(zzcrash_async_image_list* list, const zzcrash_async_elf_image* image, std::uint64_t pc) {
    static zzcrash_async_unwind_cache cache;
    zzcrash_async_unwind_cache_init(&cache);
    std::uint64_t stack[64];
    zzcrash_async_thread_state state;
    fuzzing::fuzzedState(&state, stack, 64, image->image.header_address + pc % 4096);
    zzcrash_async_thread_state_set_reg(&state, ZZCRASH_X86_64_RIP, pc);
    zzcrash_async_frame_cursor cursor;
    zzcrash_async_frame_cursor_init(&cursor, ZZCRASH_TASK_SELF, &state, list);
    zzcrash_async_frame_cursor_set_cache(&cursor, &cache);
    for (int frame = 0; frame < 8 && zzcrash_async_frame_cursor_next(&cursor) == ZZCRASH_FRAME_ESUCCESS; ++frame) {}
    zzcrash_async_frame_cursor_free(&cursor);
}

// The pcs asked about: the image's first bytes, its entry point, the starts
// of the first functions listed and the end of its code.
std::size_t pcsOf(const zzcrash_async_elf_image* image, std::uint64_t entry, std::uint64_t* pcs) {
    const std::uint64_t header = image->image.header_address;
    std::size_t count = 0;
    pcs[count++] = header + 0x40;
    pcs[count++] = image->bias + entry;
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(image->sorted_symbol_count, 4); ++i)
        pcs[count++] = image->bias + image->sorted_symbols[i].start + 1;
    pcs[count++] = header + image->image.text_size - 1;
    return count;
}

// Whether `count` entries of `entrySize` bytes at `address` lie inside the
// image (none do anywhere).
bool inside(const zzcrash_async_elf_image* image, std::uint64_t address, std::uint64_t count, std::uint64_t entrySize) {
    const std::uint64_t header = image->image.header_address;
    std::uint64_t length = 0;
    return count == 0 || (!__builtin_mul_overflow(count, entrySize, &length) && address >= header &&
                          length <= image->size && address - header <= image->size - length);
}

void checkRecord(const zzcrash_async_elf_image* image) {
    fuzzing::check(image->image.text_size <= image->size, "the code lies inside the image");
    fuzzing::check(inside(image, image->dynsym_address, image->dynsym_count, sizeof(Elf64_Sym)),
                   "the dynamic symbols kept lie inside the image");
    fuzzing::check(inside(image, image->fde_table_address, image->fde_table_count, 8),
                   "the search table kept lies inside the image");
    fuzzing::check(image->debug_frame_size == 0 || (image->debug_frame_address >= image->debug_frame_mapping &&
                                                    image->debug_frame_address + image->debug_frame_size <=
                                                        image->debug_frame_mapping + image->debug_frame_mapping_length),
                   ".debug_frame lies inside its mapping");
}

// What becomes of the file once the image is listed: left alone, cut short,
// overwritten in place a byte further on, replaced by another file with the
// same bytes, or removed.
void changeFile(const fuzzing::ScratchFolder& scratch, const std::filesystem::path& file, std::uint8_t change,
                std::string_view bytes) {
    switch (change % 5) {
    case 1:
        if (truncate(file.c_str(), static_cast<off_t>(bytes.size() * (change / 5) / 52)) != 0) return;
        break;
    case 2: scratch.put(file.filename().string(), bytes.substr(1)); break;
    case 3: std::filesystem::rename(scratch.put("replacement", bytes), file); break;
    case 4: std::filesystem::remove(file); break;
    default: break;
    }
}

// A library first met in a crash: read anew, its file's sections found in
// the file as it is by then.
void readAsFirstMetInACrash(std::uint64_t header, std::string name, const std::uint64_t* pcs, std::size_t count) {
    zzcrash_async_elf_image late;
    if (zzcrash_async_elf_image_read(&late, ZZCRASH_TASK_SELF, header) != ZZCRASH_ESUCCESS) return;
    late.name = name.data();
    zzcrash_async_elf_find_frame_sections(&late);
    checkRecord(&late);
    for (std::size_t i = 0; i < count; ++i) lookUp(&late, pcs[i]);
    zzcrash_async_elf_release_frame_sections(&late);
}

// The image listed (as at enable), its file changed since: asked for
// functions and unwind entries, walked from, and read again as a library
// first met in a crash.
void readListed(zzcrash_async_image_list* list, const std::string& file, std::string_view bytes) {
    const auto* listed = reinterpret_cast<const zzcrash_async_elf_image*>(zzcrash_async_image_list_next(list, nullptr));
    checkRecord(listed);
    Elf64_Ehdr header{};
    std::memcpy(&header, bytes.data(), std::min(sizeof header, bytes.size()));
    std::uint64_t pcs[8];
    const std::size_t count = pcsOf(listed, header.e_entry, pcs);
    readAsFirstMetInACrash(listed->image.header_address, file, pcs, count);
    for (std::size_t i = 0; i < count; ++i) {
        lookUp(listed, pcs[i]);
        walk(list, listed, pcs[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const fuzzing::ScratchFolder scratch;
    scratch.empty();
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::filesystem::path file = scratch.put("image", bytes);
    const PlacedImage placed(data + 1, size - 1);
    if (!placed.mapped()) return 0;
    zzcrash_async_image_list list;
    zzcrash_async_image_list_init(&list, ZZCRASH_TASK_SELF, &zzcrash_async_elf_image_format);
    if (zzcrash_async_image_list_append(&list, placed.header(), file.c_str()) == ZZCRASH_ESUCCESS) {
        changeFile(scratch, file, data[0], bytes);
        readListed(&list, file.string(), bytes);
    }
    zzcrash_async_image_list_free(&list);
    return 0;
}
