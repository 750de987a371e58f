#pragma once
#include <filesystem>
#include <string>

namespace tessivar::testing {

// Shared libraries compiled and linked while the test runs, for a layout it
// needs exactly (a section at a given index), in a folder of the test's own
// that goes with the object.
class BuiltLibraries {
public:
    BuiltLibraries();
    ~BuiltLibraries();
    BuiltLibraries(const BuiltLibraries&) = delete;
    BuiltLibraries& operator=(const BuiltLibraries&) = delete;

    // A library whose exported tessivar_built_exported calls
    // tessivar_built_hidden, which it keeps to itself (named only in its
    // .symtab), built without runtime unwind tables (its frames are in its
    // .debug_frame), with `padding` loaded sections of one byte each, which
    // come before every section not loaded. Its path; empty (and a failure
    // added) when it does not build.
    std::string build(const std::string& name, unsigned padding);

private:
    std::filesystem::path folder_;
};

}  // namespace tessivar::testing
