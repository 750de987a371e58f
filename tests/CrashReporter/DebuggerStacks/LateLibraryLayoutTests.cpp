// The late library the children crash in is laid out so that their stacks
// show a .debug_frame mapping cut short of the section's end, as binutils'
// readelf reads the built library: without this layout the late-library
// stacks would pass with such a mapping too.
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/CrashReporter/Support/ReadelfAnswers.h"

namespace {

using tessivar::testing::readelfText;

struct PcRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// The pc range of the section's last FDE.
PcRange lastFrameDescription(const std::string& library) {
    static const std::regex fde(R"( FDE cie=[0-9a-f]+ pc=([0-9a-f]+)\.\.([0-9a-f]+))");
    std::istringstream lines(readelfText("--debug-dump=frames", library));
    PcRange last;
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, match, fde))
            last = {std::stoull(match[1], nullptr, 16), std::stoull(match[2], nullptr, 16)};
    }
    return last;
}

TEST(LateLibraryLayout, ItsDebugFrameEndsPastThePagesItsLengthFillsWithTheCrashingFunctionsEntry) {
    const std::string library = TESSIVAR_DEBUGGER_STACK_LIBRARY;
    constexpr std::uint64_t page = 4096;
    const auto section = tessivar::testing::readelfSection(library, ".debug_frame");
    ASSERT_TRUE(section.has_value()) << readelfText("-SW", library);
    const std::uint64_t inPage = section->offset % page;
    EXPECT_NE(inPage, 0u) << "it starts on a page boundary";
    EXPECT_GT(section->size, page) << "it is shorter than a page";
    const std::uint64_t pagesOfLength = (section->size + page - 1) / page;
    const std::uint64_t pagesSpanned = (inPage + section->size + page - 1) / page;
    EXPECT_GT(pagesSpanned, pagesOfLength) << "its end lies on a page its length alone covers";

    const auto crashing = tessivar::testing::readelfSymbolValue(library, "tessivar_stack_library_write");
    ASSERT_TRUE(crashing.has_value());
    const PcRange last = lastFrameDescription(library);
    EXPECT_LE(last.start, *crashing);
    EXPECT_LT(*crashing, last.end) << "the crashing function's entry is not the last";
}

}  // namespace
