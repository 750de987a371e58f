#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tessivar::testing {

// What binutils' readelf (TESSIVAR_READELF) says of an ELF file: the oracle
// for where its linker put a section or a function.

struct ReadelfSection {
    std::uint64_t index;
    std::uint64_t offset;  // in the file
    std::uint64_t size;
};

// The section of that name (the first of them); nothing when it has none.
std::optional<ReadelfSection> readelfSection(const std::string& file, const std::string& name);

// The value of the symbol-table symbol of that name; nothing when none is.
std::optional<std::uint64_t> readelfSymbolValue(const std::string& file, const std::string& name);

// Everything readelf prints with these options.
std::string readelfText(const std::string& options, const std::string& file);

}  // namespace tessivar::testing
