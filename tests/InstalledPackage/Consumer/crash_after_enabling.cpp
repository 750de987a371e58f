// crash_after_enabling: turns the crash reporter on for the application
// "com.example.installed-package" and dies writing through a null pointer.
// Any other ending exits with a code that names what went wrong: 3 when the
// reporter could not be made or enabled, 4 when the write did not crash.
#include <cstdio>

#include "CrashReporter/ZZCrashReporter.h"
#include "CrashReporter/ZZCrashReporterBundle.h"

// Not inlined, so that the crashed thread's innermost frame is named after it.
extern "C" __attribute__((noinline)) void installed_package_write_through_null() {
    volatile int* volatile target = nullptr;
    *target = 42;
}

int main() {
    const auto reporter = ZZCrashReporter::withBundle(
        {.identifier = "com.example.installed-package", .version = "1", .shortVersion = "1.0"},
        ZZCrashReporterConfig(ZZCrashReporterConfig::signalHandlerTypeBSD,
                              ZZCrashReporterConfig::symbolicationStrategySymbolTable));
    if (!reporter) return 3;
    ZZCrashReporterError error(ZZCrashReporterError::Code::operatingSystemFailure, "");
    if (!reporter->enableCrashReporter(&error)) {
        std::fprintf(stderr, "the crash reporter was not enabled: %s\n", error.description().c_str());
        return 3;
    }
    installed_package_write_through_null();
    return 4;
}
