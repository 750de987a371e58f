/*
 * Builds test shared libraries while the test runs. The constructor makes a folder named by this
 * process's id and writes one fixed C++ source into it. Each build call writes its own padding
 * assembly file and compiles it with that source into lib<name>.so, and the destructor deletes the
 * folder with every library in it.
 */
#include "tests/CrashReporter/Elf/BuiltLibraries.h"

#include <unistd.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/ShellCommand.h"

namespace tessivar::testing {

namespace {

constexpr char source[] = R"(extern "C" {
__attribute__((noinline)) static int tessivar_built_hidden(volatile int* out) {
    volatile int frame[64] = {1};
    *out = frame[*out % 64];
    return frame[0];
}
__attribute__((visibility("default"))) int tessivar_built_exported(volatile int* out) {
    return tessivar_built_hidden(out) + 1;
}
}
)";

// Orphan sections of their own name each, placed among the loaded ones.
std::string paddingAssembly(unsigned padding) {
    // An empty .note.GNU-stack keeps this assembly file from asking the linker for an executable
    // stack.
    std::string text = ".section .note.GNU-stack, \"\", @progbits\n";
    // With padding 3 this emits .tessivar_padding_0 to _2, each allocatable ("a") and one byte
    // long; with 0, only the note.
    for (unsigned i = 0; i < padding; ++i)
        text += ".section .tessivar_padding_" + std::to_string(i) + ", \"a\", @progbits\n.byte 0\n";
    return text;
}

}  // namespace

BuiltLibraries::BuiltLibraries()
    : folder_(std::filesystem::temp_directory_path() / ("built-libraries-" + std::to_string(getpid()))) {
    // Clears whatever an earlier run with the same process id left behind.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "library.cpp") << source;
}

BuiltLibraries::~BuiltLibraries() { std::filesystem::remove_all(folder_); }

std::string BuiltLibraries::build(const std::string& name, unsigned padding) {
    const auto assembly = folder_ / (name + ".s");
    std::ofstream(assembly) << paddingAssembly(padding);
    const auto library = folder_ / ("lib" + name + ".so");
    // With unwind tables turned off, -g leaves these functions' frames described in .debug_frame
    // alone.
    const auto run =
        runShellCommand(shellQuoted(TESSIVAR_CXX_COMPILER) +
                            " -shared -fPIC -O2 -g -fvisibility=hidden -fno-exceptions -fno-asynchronous-unwind-tables "
                            "-fno-unwind-tables -o " +
                            shellQuoted(library.string()) + " " + shellQuoted((folder_ / "library.cpp").string()) +
                            " " + shellQuoted(assembly.string()) + " 2>&1",
                        std::chrono::seconds(60));
    // On failure the test goes on; callers must check for the empty path.
    if (run.succeeded()) return library.string();
    ADD_FAILURE() << "the library does not build: " << run.output;
    return {};
}

}  // namespace tessivar::testing
