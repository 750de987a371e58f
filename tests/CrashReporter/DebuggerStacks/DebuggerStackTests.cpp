// A program that links the reporter crashes the ways real programs end, built
// the ways real programs are; the crashed thread's stack in its report names
// the functions gdb's backtrace of the same crash names, frame for frame,
// down to main, in both of the reporter's modes.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CrashReporter/ZZCrashReporter.h"
#include "tests/CrashReporter/Writer/LogReading.h"
#include "tests/support/ShellCommand.h"

namespace {

namespace fs = std::filesystem;
using tessivar::testing::runShellCommand;
using tessivar::testing::shellQuoted;

constexpr char unnamed[] = "??";

struct Build {
    const char* name;
    const char* program;
    bool countsAllocations;  // it prints what its crash path allocated
    bool opensLibraries;     // it can end in a library it opens late
    // The C library is linked in: its signal trampoline is named by the
    // program's own symbol table (the shared one's has no symbol table, and
    // the debugger names its inlined functions from debug information).
    bool linksTheCLibrary;
};

void PrintTo(const Build& build, std::ostream* out) { *out << build.name; }

const Build kBuilds[] = {
    {"Dynamic", TESSIVAR_DEBUGGER_STACK_CHILD, true, true, false},
    {"Static", TESSIVAR_DEBUGGER_STACK_CHILD_STATIC, false, false, true},
    {"StaticPie", TESSIVAR_DEBUGGER_STACK_CHILD_STATIC_PIE, false, false, true},
    {"StaticGold", TESSIVAR_DEBUGGER_STACK_CHILD_STATIC_GOLD, false, false, true},
    {"DebugFrameOnly", TESSIVAR_DEBUGGER_STACK_CHILD_DEBUG_FRAME, true, true, false},
    {"NoPie", TESSIVAR_DEBUGGER_STACK_CHILD_NO_PIE, true, true, false},
};

// The child's endings (its first argument): two in a library it opens once
// the reporter is enabled (one linked to load anywhere, one linked to a base
// of its own), one in a signal handler.
const char* const kEndings[] = {
    "write-null",        "null-callback", "null-member-function", "unmapped-code",  "non-executable-data",
    "image-header",      "late-library",  "no-unwind-info",       "signal-handler", "late-library-at-its-base",
    "hand-written-frame"};
constexpr char lateLibrary[] = "late-library";
constexpr char lateLibraryAtItsBase[] = "late-library-at-its-base";
constexpr char signalHandler[] = "signal-handler";

const char* const kModes[] = {"signal", "server"};

std::string command(const Build& build, const std::string& ending, const std::string& mode, const fs::path& base) {
    return shellQuoted(build.program) + " " + ending + " " + mode + " " + shellQuoted(base.string());
}

constexpr char signalTrampoline[] = "<signal handler called>";

// The functions of gdb's backtrace, innermost first, down to main; a frame it
// cannot name is "??". The signal trampoline's frame, which the backtrace
// shows as called by the kernel, by the symbol gdb finds at its pc.
std::vector<std::string> gdbStack(const std::string& program) {
    const auto run = runShellCommand(shellQuoted(TESSIVAR_GDB) +
                                         " -batch -nx -iex 'set debuginfod enabled off' -ex run -ex bt"
                                         " -ex 'frame apply all -q info symbol $pc' --args " +
                                         program + " 2>&1",
                                     std::chrono::seconds(60));
    static const std::regex frameLine(R"(^#\d+\s+(?:0x[0-9a-f]+ in )?(\S+) \(|^#\d+\s+(<signal handler called>))");
    static const std::regex symbolLine(R"(^(?:(.+?)(?: \+ \d+)? in section |No symbol matches))");
    std::vector<std::string> names;
    std::vector<std::string> symbols;
    std::istringstream lines(run.output);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, match, frameLine)) names.push_back(match[1].matched ? match[1] : match[2]);
        if (std::regex_search(line, match, symbolLine)) symbols.push_back(match[1].matched ? match[1].str() : unnamed);
    }
    for (std::size_t i = 0; i < names.size() && i < symbols.size(); ++i) {
        if (names[i] == signalTrampoline) names[i] = symbols[i];
    }
    EXPECT_FALSE(names.empty()) << run.output;
    return names;
}

// The crashed thread's functions in the child's report, innermost first, down
// to main (all of them when main is not among them).
// The crash path allocates nothing, where the build counts it.
std::vector<std::string> reportedStack(const Build& build, const std::string& program, const fs::path& base) {
    const auto run = runShellCommand("exec " + program, std::chrono::seconds(60));
    EXPECT_FALSE(run.exitCode.has_value()) << "the child did not crash: " << run.output;
    if (build.countsAllocations) {
        EXPECT_NE(run.output.find("crash path allocations: 0\n"), std::string::npos) << run.output;
    }
    const auto log = ZZCrashReporter("com.brel.tessivar/debugger-stacks", "1", "1.0.0",
                                     ZZCrashReporterConfig(0, 0, true, base.string()))
                         .loadPendingCrashReportData();
    if (!log) {
        ADD_FAILURE() << "no report: " << run.output;
        return {};
    }
    const auto report = tessivar::testing::decodedLog(*log);
    if (!report) {
        ADD_FAILURE() << "the report does not read";
        return {};
    }
    std::vector<std::string> names;
    for (const auto& thread : report->threads()) {
        if (!thread.crashed()) continue;
        for (const std::string& name : tessivar::testing::symbolNames(thread)) {
            names.push_back(name.empty() ? unnamed : name);
            if (name == "main") break;
        }
    }
    return names;
}

using Case = std::tuple<Build, const char*, const char*>;

// Every build, ending and mode; the late library only where the build opens one.
std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Build& build : kBuilds) {
        for (const char* ending : kEndings) {
            const bool opensALibrary =
                ending == std::string(lateLibrary) || ending == std::string(lateLibraryAtItsBase);
            if (opensALibrary && !build.opensLibraries) continue;
            if (ending == std::string(signalHandler) && !build.linksTheCLibrary) continue;
            for (const char* mode : kModes) all.emplace_back(build, ending, mode);
        }
    }
    return all;
}

class DebuggerStacks : public ::testing::TestWithParam<Case> {};

TEST_P(DebuggerStacks, TheCrashedThreadShowsTheStackGdbShows) {
    const auto& [build, ending, mode] = GetParam();
    const fs::path base = fs::temp_directory_path() / ("debugger-stacks-" + std::to_string(getpid()));
    fs::remove_all(base);
    const auto expected = gdbStack(command(build, ending, "off", base));
    const auto reported = reportedStack(build, command(build, ending, mode, base), base);
    fs::remove_all(base);
    ASSERT_GE(expected.size(), 4u) << ::testing::PrintToString(expected);
    EXPECT_EQ(expected.back(), "main");
    EXPECT_EQ(reported, expected);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const auto& [build, ending, mode] = info.param;
    std::string name = std::string(build.name) + "_" + mode + "_";
    for (const char* c = ending; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Crashes, DebuggerStacks, ::testing::ValuesIn(cases()), caseName);

}  // namespace
