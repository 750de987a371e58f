// A damaged symbol table: a function whose size carries its end past 2^64, so
// that its start plus its size wraps round to a small number. The listed image
// keeps no function claiming bytes past 32 bits of offset, and a library first
// met in a crash names none of its bytes past that function by it.
#include <dlfcn.h>
#include <elf.h>

#include <cstddef>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "CrashReporter/Async/Elf/zzcrash_async_elf_image.h"
#include "tests/CrashReporter/Elf/BuiltLibraries.h"
#include "tests/CrashReporter/Elf/ElfSymbolLookUp.h"
#include "tests/CrashReporter/Support/ReadelfAnswers.h"

namespace {

using tessivar::testing::BuiltLibraries;
using tessivar::testing::readelfSection;
using tessivar::testing::readelfSymbolValue;
using tessivar::testing::readelfText;

struct Damage {
    const char* table;   // .dynsym or .symtab
    const char* symbol;  // a function of that table
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.table << " " << damage.symbol; }

// The exported function in the dynamic table (the .symtab's copy is left
// sound), and the one only the file's .symtab names.
const Damage kDamages[] = {{".dynsym", "tessivar_built_exported"}, {".symtab", "tessivar_built_hidden"}};

struct Entry {
    std::uint64_t offset;  // of the symbol's record in the file
    std::uint64_t value;
};

// Where readelf puts the table's record of the symbol.
std::optional<Entry> entryOf(const std::string& path, const std::string& table, const std::string& symbol) {
    const auto section = readelfSection(path, table);
    if (!section) return std::nullopt;
    // "Symbol table '.dynsym' contains 9 entries:", then
    // "     7: 0000000000001120    12 FUNC    GLOBAL DEFAULT   11 name"
    static const std::regex heading(R"(^Symbol table '(\S+)')");
    static const std::regex row(R"(^\s*(\d+):\s+([0-9a-f]+)\s+\d+\s+\S+\s+\S+\s+\S+\s+\S+\s+(\S+)$)");
    std::istringstream lines(readelfText("-sW", path));
    std::string current;
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, match, heading)) current = match[1];
        if (current != table || !std::regex_search(line, match, row) || match[3] != symbol) continue;
        return Entry{section->offset + std::stoull(match[1]) * sizeof(Elf64_Sym), std::stoull(match[2], nullptr, 16)};
    }
    return std::nullopt;
}

// Gives the symbol a size that ends it 16 bytes into the image, 2^64 on.
bool damage(const std::string& path, const Damage& damage) {
    const auto entry = entryOf(path, damage.table, damage.symbol);
    if (!entry) return false;
    const std::uint64_t size = std::uint64_t{16} - entry->value;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(entry->offset + offsetof(Elf64_Sym, st_size)));
    file.write(reinterpret_cast<const char*>(&size), sizeof size);
    return file.good();
}

// The built library with one symbol damaged, opened.
class DamagedLibrary {
public:
    explicit DamagedLibrary(const Damage& damaged) : path_(libraries_.build("wrapping", 0)) {
        if (path_.empty()) return;
        if (!damage(path_, damaged)) {
            ADD_FAILURE() << "readelf finds no " << damaged.symbol << " in " << damaged.table;
            return;
        }
        library_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        Dl_info info{};
        if (library_ && dladdr(dlsym(library_, "tessivar_built_exported"), &info) != 0)
            header_ = reinterpret_cast<std::uint64_t>(info.dli_fbase);
        else
            ADD_FAILURE() << "not opened: " << dlerror();
    }
    ~DamagedLibrary() {
        if (library_) dlclose(library_);
    }
    DamagedLibrary(const DamagedLibrary&) = delete;
    DamagedLibrary& operator=(const DamagedLibrary&) = delete;

    const std::string& path() const { return path_; }
    std::uint64_t header() const { return header_; }  // 0 when it was not opened

private:
    BuiltLibraries libraries_;
    std::string path_;
    void* library_ = nullptr;
    std::uint64_t header_ = 0;
};

class WrappingSymbolSizes : public ::testing::TestWithParam<Damage> {};

TEST_P(WrappingSymbolSizes, LeaveNoListedFunctionClaimingBytesPast32Bits) {
    const DamagedLibrary library(GetParam());
    ASSERT_NE(library.header(), 0u);
    zzcrash_async_elf_image listed;
    ASSERT_EQ(zzcrash_async_elf_image_init(&listed, ZZCRASH_TASK_SELF, library.path().c_str(), library.header()),
              ZZCRASH_ESUCCESS);
    for (std::uint64_t i = 0; i < listed.sorted_symbol_count; ++i) {
        const zzcrash_async_elf_symbol& symbol = listed.sorted_symbols[i];
        EXPECT_LE(std::uint64_t{symbol.start} + symbol.size, std::uint64_t{UINT32_MAX}) << "start " << symbol.start;
    }
    zzcrash_async_elf_image_free(&listed);
}

// Its dynamic section lies past every function, in the data segment.
TEST(WrappingSymbolSize, NamesNoByteOfALibraryFirstMetInACrash) {
    const DamagedLibrary library(kDamages[1]);
    ASSERT_NE(library.header(), 0u);
    const auto dynamic = readelfSymbolValue(library.path(), "_DYNAMIC");
    ASSERT_TRUE(dynamic.has_value());
    zzcrash_async_elf_image late;
    ASSERT_EQ(zzcrash_async_elf_image_read(&late, ZZCRASH_TASK_SELF, library.header()), ZZCRASH_ESUCCESS);
    std::string name = library.path();
    late.name = name.data();
    const auto found = tessivar::testing::lookUpElfSymbol(&late, late.bias + *dynamic);
    EXPECT_EQ(found.error, ZZCRASH_ENOTFOUND) << found.name;
}

std::string damageName(const ::testing::TestParamInfo<Damage>& info) { return info.param.table + 1; }

INSTANTIATE_TEST_SUITE_P(Tables, WrappingSymbolSizes, ::testing::ValuesIn(kDamages), damageName);

}  // namespace
