/*
 * Asks readelf about an ELF file by running it with the given options and collecting its standard
 * output, then picks answers out of that text. readelfSection parses the wide section header
 * listing (-SW) and readelfSymbolValue the wide symbol tables (-sW). Both pass their text to
 * lineNaming, which returns the groups of the first line whose name group equals the asked name.
 * When readelf cannot be run or prints nothing, no line matches and the caller gets nullopt.
 */
#include "tests/CrashReporter/Support/ReadelfAnswers.h"

#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

namespace tessivar::testing {

namespace {

// readelf prints offsets, sizes and values as bare hexadecimal: "001258" gives 0x1258, which is
// 4696.
std::uint64_t hex(const std::string& text) { return std::stoull(text, nullptr, 16); }

// The groups of the first line matching `pattern` whose `nameGroup` is `name`.
std::optional<std::vector<std::string>> lineNaming(const std::string& text, const std::regex& pattern,
                                                   std::size_t nameGroup, const std::string& name) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // Header and blank lines fail the search and are skipped. The name must equal the group
        // exactly, so ".debug_frame" does not pick ".debug_frame.dwo".
        if (!std::regex_search(line, match, pattern) || match[nameGroup] != name) continue;
        // Group 0 is the whole match, so the vector's indices equal the regex's group numbers.
        return std::vector<std::string>(match.begin(), match.end());
    }
    return std::nullopt;
}

}  // namespace

std::string readelfText(const std::string& options, const std::string& file) {
    // stderr is dropped so that readelf's warnings never reach the parsed text. The quotes keep a
    // path with spaces as one argument.
    const std::string command = std::string(TESSIVAR_READELF) + " " + options + " '" + file + "' 2>/dev/null";
    // pclose as the deleter waits for readelf to end. If popen fails the pointer is null, the read
    // loop never runs, and the text is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    // fgets reads at most 4095 characters per call, so a longer line arrives in pieces that are
    // appended in order.
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
    return text;
}

std::optional<ReadelfSection> readelfSection(const std::string& file, const std::string& name) {
    // "  [24] .debug_frame  PROGBITS  0000000000000000 00cf00 001258 00 ..."
    static const std::regex section(R"(^\s*\[\s*(\d+)\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+([0-9a-f]+)\s+([0-9a-f]+))");
    // Group 2 is the name. Groups 3 and 4 are the columns after the address: for the line shown,
    // index 24, offset 0xcf00, size 0x1258.
    const auto match = lineNaming(readelfText("-SW", file), section, 2, name);
    if (!match) return std::nullopt;
    // The index is read as decimal; the offset and size as hexadecimal.
    return ReadelfSection{std::stoull((*match)[1]), hex((*match)[3]), hex((*match)[4])};
}

std::optional<std::uint64_t> readelfSymbolValue(const std::string& file, const std::string& name) {
    // "    11: 0000000000006510    60 FUNC    LOCAL  DEFAULT    9 name"
    static const std::regex symbol(R"(^\s*\d+:\s+([0-9a-f]+)\s+\d+\s+\S+\s+\S+\s+\S+\s+\S+\s+(\S+)$)");
    // The name is the last field, anchored at the line's end. A name that readelf prints with more
    // after it does not equal the bare name.
    const auto match = lineNaming(readelfText("-sW", file), symbol, 2, name);
    if (!match) return std::nullopt;
    // Group 1 is the Value column: 0x6510 in the line shown.
    return hex((*match)[1]);
}

}  // namespace tessivar::testing
