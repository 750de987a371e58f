// Where a crash finds the loader's chain: the record this program's dynamic
// section names, found from its headers where the loader placed them, and
// read with checked copies, so that a section that cannot be read there is
// an answer and not a fault inside enable.
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "CrashReporter/Images/Private/zzcrash_loader_record.h"

namespace {

// The linker's own name for this program's dynamic section: where it lies,
// whatever the program headers say.
std::uint64_t debugEntryOfThisProgram() {
    for (const ElfW(Dyn)* entry = _DYNAMIC; entry->d_tag != DT_NULL; ++entry) {
        if (entry->d_tag == DT_DEBUG) return entry->d_un.d_ptr;
    }
    return 0;
}

TEST(LoaderRecord, ThisProgramsIsTheOneItsDynamicSectionNames) {
    const std::uint64_t named = debugEntryOfThisProgram();
    ASSERT_NE(named, 0u) << "the loader fills DT_DEBUG of a dynamic program";
    EXPECT_EQ(zzcrash_loader_record(), named);
}

// Two pages, the second unmapped: a dynamic section laid out to end where
// the first page does runs no further.
class MadeUpDynamicSection : public ::testing::Test {
protected:
    MadeUpDynamicSection() {
        const long page = sysconf(_SC_PAGESIZE);
        void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) return;
        munmap(static_cast<char*>(pages) + page, page);
        pages_ = static_cast<char*>(pages);
        pageSize_ = static_cast<std::size_t>(page);
    }
    ~MadeUpDynamicSection() override {
        if (pages_) munmap(pages_, pageSize_);
    }

    // The entries at the end of the first page; the segment claims `claimed` of them.
    std::uint64_t record(const std::vector<ElfW(Dyn)>& entries, std::size_t claimed) {
        const std::size_t bytes = entries.size() * sizeof(ElfW(Dyn));
        char* at = pages_ + pageSize_ - bytes;
        std::memcpy(at, entries.data(), bytes);
        ElfW(Phdr) headers[2]{};
        headers[0].p_type = PT_LOAD;
        headers[1].p_type = PT_DYNAMIC;
        headers[1].p_vaddr = reinterpret_cast<std::uintptr_t>(at) - bias;
        headers[1].p_memsz = claimed * sizeof(ElfW(Dyn));
        return zzcrash_loader_record_from(headers, 2, bias);
    }

    static constexpr std::uint64_t bias = 0x10000;
    char* pages_ = nullptr;
    std::size_t pageSize_ = 0;
};

TEST_F(MadeUpDynamicSection, AnswersWhatItCanRead) {
    ASSERT_NE(pages_, nullptr);
    const auto cLibrarys = reinterpret_cast<std::uint64_t>(&_r_debug);
    const struct {
        const char* layout;
        std::vector<ElfW(Dyn)> entries;
        std::size_t claimed;
        std::uint64_t expected;
    } cases[] = {
        {"DT_DEBUG filled", {{DT_STRSZ, {1}}, {DT_DEBUG, {0x1234}}, {DT_NULL, {0}}}, 3, 0x1234},
        {"DT_DEBUG nobody filled (a static program)", {{DT_DEBUG, {0}}, {DT_NULL, {0}}}, 2, cLibrarys},
        {"no DT_DEBUG", {{DT_STRSZ, {1}}, {DT_NULL, {0}}}, 2, cLibrarys},
        {"no DT_NULL before the segment ends", {{DT_STRSZ, {1}}, {DT_STRSZ, {2}}}, 2, cLibrarys},
        // Where nothing is mapped, as when the headers are read as if the
        // program lay where it was linked.
        {"entries past the mapping", {{DT_STRSZ, {1}}}, 2, 0},
    };
    for (const auto& layout : cases) {
        EXPECT_EQ(record(layout.entries, layout.claimed), layout.expected) << layout.layout;
    }
}

TEST(LoaderRecord, AProgramWithoutADynamicSectionUsesTheCLibrarysRecord) {
    ElfW(Phdr) load{};
    load.p_type = PT_LOAD;
    EXPECT_EQ(zzcrash_loader_record_from(&load, 1, 0), reinterpret_cast<std::uint64_t>(&_r_debug));
}

}  // namespace
