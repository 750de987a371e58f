// The section headers of an image's file are read a block of 32 at a time
// (onto the stack, in a crash): a section at a multiple of 32 is the first of
// a block read anew. Libraries built with their .symtab or .debug_frame at
// such an index, as readelf numbers them, are read as the crash path reads a
// library it first meets: the .debug_frame is found and mapped whole, and the
// function named only in the .symtab is named.
#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "CrashReporter/Async/Elf/zzcrash_async_elf_frame_sections.h"
#include "CrashReporter/Async/Elf/zzcrash_async_elf_image.h"
#include "tests/CrashReporter/Elf/BuiltLibraries.h"
#include "tests/CrashReporter/Elf/ElfSymbolLookUp.h"
#include "tests/CrashReporter/Support/ReadelfAnswers.h"

namespace {

using tessivar::testing::BuiltLibraries;
using tessivar::testing::readelfSection;

struct Placement {
    const char* section;
    std::uint64_t index;
};

void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.section << " " << placement.index; }

const Placement kPlacements[] = {{".symtab", 32}, {".debug_frame", 32}, {".symtab", 64}, {".debug_frame", 64}};

// A library with the section at the placement's index: one built bare says
// how many padding sections put it there.
std::string placedLibrary(BuiltLibraries* libraries, const Placement& placement) {
    const auto bare = readelfSection(libraries->build("bare", 0), placement.section);
    if (!bare || bare->index > placement.index) {
        ADD_FAILURE() << "the bare library has no " << placement.section << " below " << placement.index;
        return {};
    }
    const std::string placed = libraries->build("placed", static_cast<unsigned>(placement.index - bare->index));
    const auto section = readelfSection(placed, placement.section);
    if (section && section->index == placement.index) return placed;
    ADD_FAILURE() << "readelf puts " << placement.section << " elsewhere";
    return {};
}

std::string fileBytes(const std::string& path, std::uint64_t offset, std::uint64_t size) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(size, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

class SectionBlocks : public ::testing::TestWithParam<Placement> {};

TEST_P(SectionBlocks, AreReadAnewForTheSectionThatStartsOne) {
    BuiltLibraries libraries;
    std::string path = placedLibrary(&libraries, GetParam());
    ASSERT_FALSE(path.empty());
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    Dl_info info{};
    ASSERT_NE(dladdr(dlsym(library, "tessivar_built_exported"), &info), 0);
    zzcrash_async_elf_image record;
    ASSERT_EQ(zzcrash_async_elf_image_read(&record, ZZCRASH_TASK_SELF, reinterpret_cast<std::uint64_t>(info.dli_fbase)),
              ZZCRASH_ESUCCESS);
    record.name = path.data();
    zzcrash_async_elf_find_frame_sections(&record);

    const auto debugFrame = readelfSection(path, ".debug_frame");
    ASSERT_TRUE(debugFrame.has_value());
    ASSERT_EQ(record.debug_frame_size, debugFrame->size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.debug_frame_address), record.debug_frame_size),
              fileBytes(path, debugFrame->offset, debugFrame->size));
    const auto hidden = tessivar::testing::readelfSymbolValue(path, "tessivar_built_hidden");
    ASSERT_TRUE(hidden.has_value());
    const auto found = tessivar::testing::lookUpElfSymbol(&record, record.bias + *hidden + 1);
    EXPECT_EQ(found.name, "tessivar_built_hidden");
    EXPECT_EQ(found.start, record.bias + *hidden);
    zzcrash_async_elf_release_frame_sections(&record);
    dlclose(library);
}

std::string placementName(const ::testing::TestParamInfo<Placement>& info) {
    return std::string(info.param.section + 1) + "_" + std::to_string(info.param.index);
}

INSTANTIATE_TEST_SUITE_P(Placements, SectionBlocks, ::testing::ValuesIn(kPlacements), placementName);

}  // namespace
