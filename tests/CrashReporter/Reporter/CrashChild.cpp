/*
 * Builds what a crash-test child needs: a reporter that keeps reports under a given base, a fresh
 * per-process report folder, no core dumps, and a deliberately small alternate signal stack.
 */
#include "tests/CrashReporter/Reporter/CrashChild.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tessivar::testing {

ZZCrashReporter reporterIn(const std::filesystem::path& base, unsigned handlerType) {
    return ZZCrashReporter("com.brel.tessivar/crash-tests", "1", "1.0.0",
                           ZZCrashReporterConfig(handlerType, ZZCrashReporterConfig::symbolicationStrategySymbolTable,
                                                 true, base.string()));
}

std::filesystem::path emptyReportFolder(const std::string& name) {
    // Adding the pid keeps concurrent test processes apart. For example, "crash-child-planted" in
    // pid 4242 gives <temp>/crash-child-planted-4242. The folder is only removed here, not
    // created.
    const auto folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    return folder;
}

void withoutCoreDumps() {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

void useSmallAlternateStack() {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t room = 8 * 1024;
    auto* mapping = static_cast<unsigned char*>(
        mmap(nullptr, page + room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // Layout is [guard page][8 KiB stack]. An overflow growing down past ss_sp faults on the
    // PROT_NONE page instead of writing memory below it. Exit codes 93 and 94 tell the failing
    // step apart.
    if (mapping == MAP_FAILED || mprotect(mapping, page, PROT_NONE) != 0) _exit(93);
    stack_t small{};
    small.ss_sp = mapping + page;
    small.ss_size = room;
    if (sigaltstack(&small, nullptr) != 0) _exit(94);
}

}  // namespace tessivar::testing
