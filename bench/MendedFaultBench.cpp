// A fault that the program's own handler mends by jumping out of it
// (siglongjmp), as a program that probes memory or runs a guarded
// interpreter does: with the crash reporter enabled in the exception-server
// mode, alone and beside a thread that blocks every signal, each beside the
// same fault mended in the same process before the reporter was enabled.
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "CrashReporter/ZZCrashReporter.h"
#include "RatioReporter.h"

namespace {

namespace fs = std::filesystem;

sigjmp_buf pastTheFault;
volatile int* unreadable = nullptr;

void jumpPastTheFault(int, siginfo_t*, void*) { siglongjmp(pastTheFault, 1); }

// A page nothing may touch, and the program's handler that mends its faults.
void prepareTheFault() {
    if (unreadable) return;
    void* page =
        mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) std::abort();
    unreadable = static_cast<volatile int*>(page);
    struct sigaction action {};
    action.sa_sigaction = jumpPastTheFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

void mendOneFault() {
    if (sigsetjmp(pastTheFault, 1) == 0) *unreadable = 1;
}

void runMendedFaults(benchmark::State& state) {
    for (auto _ : state) mendOneFault();
}

// The reporter, enabled once, in the exception-server mode, keeping its
// reports in a folder of the run's own.
const fs::path reportFolder = fs::temp_directory_path() / ("mended-fault-bench-" + std::to_string(getpid()));

bool enableTheReporter() {
    static const bool enabled = [] {
        static ZZCrashReporter reporter("com.brel.tessivar/mended-fault-bench", "1", "1.0.0",
                                        ZZCrashReporterConfig(ZZCrashReporterConfig::signalHandlerTypeMach,
                                                              ZZCrashReporterConfig::symbolicationStrategySymbolTable,
                                                              false, reportFolder.string()));
        return reporter.enableCrashReporter();
    }();
    return enabled;
}

// A thread that blocks every signal until it is let go.
class SignalBlockingThread {
public:
    SignalBlockingThread()
        : thread_([this] {
              sigset_t all;
              sigfillset(&all);
              pthread_sigmask(SIG_SETMASK, &all, nullptr);
              while (!done_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }) {}
    ~SignalBlockingThread() {
        done_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Registered first, so that it runs before the reporter is enabled.
void MendedFaultWithoutTheReporter(benchmark::State& state) {
    prepareTheFault();
    runMendedFaults(state);
}

// The fault and the reporter made ready; false (the run skipped) when the
// reporter cannot be enabled.
bool prepareWithTheReporter(benchmark::State& state) {
    prepareTheFault();
    if (enableTheReporter()) return true;
    state.SkipWithError("the reporter could not be enabled");
    return false;
}

void MendedFaultWithTheReporter(benchmark::State& state) {
    if (prepareWithTheReporter(state)) runMendedFaults(state);
}

void MendedFaultWithTheReporterBesideASignalBlockingThread(benchmark::State& state) {
    if (!prepareWithTheReporter(state)) return;
    const SignalBlockingThread blocking;
    runMendedFaults(state);
}

BENCHMARK(MendedFaultWithoutTheReporter);
BENCHMARK(MendedFaultWithTheReporter);
BENCHMARK(MendedFaultWithTheReporterBesideASignalBlockingThread);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tessivar::bench::RatioReporter reporter(
        {{"MendedFaultWithTheReporter", "MendedFaultWithoutTheReporter"},
         {"MendedFaultWithTheReporterBesideASignalBlockingThread", "MendedFaultWithoutTheReporter"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(reportFolder, ignored);
    return 0;
}
