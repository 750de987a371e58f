#include "tests/CrashReporter/Support/TaskState.h"

#include <fstream>
#include <iterator>
#include <string>

namespace tessivar::testing {

// The command name in brackets may hold any character, a bracket too: the
// state is the first field after the last one.
char taskState(pid_t id) {
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), {});
    const auto end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() ? line[end + 2] : '?';
}

}  // namespace tessivar::testing
