// Enabling: the crash context filled, the handlers installed, once per process.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <span>

#include "CrashReporter/Exceptions/ZZCrashMachExceptionPortSet.h"
#include "CrashReporter/Exceptions/ZZCrashMachExceptionServer.h"
#include "CrashReporter/Images/Private/zzcrash_loader_chain.h"
#include "CrashReporter/Images/Private/zzcrash_shared_image_list.h"
#include "CrashReporter/Platform/zzcrash_descriptor_reserve.h"
#include "CrashReporter/Platform/zzcrash_fault_bridge.h"
#include "CrashReporter/Platform/zzcrash_memory_read.h"
#include "CrashReporter/Platform/zzcrash_thread_stacks.h"
#include "CrashReporter/Platform/zzcrash_thread_stopper.h"
#include "CrashReporter/Private/ZZCrashHostInfo.h"
#include "CrashReporter/Signals/Private/zzcrash_crash_handlers.h"
#include "CrashReporter/ZZCrashReporter.h"

namespace {

// The signals of a crash, registered in this order.
constexpr int crashSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP};
constexpr int abortSignal[] = {SIGABRT};

std::mutex enabling;
bool processEnabled = false;

bool claimTheProcess(ZZCrashReporterError* error) {
    const std::lock_guard guard(enabling);
    if (!processEnabled) {
        processEnabled = true;
        return true;
    }
    if (error)
        *error = zzcrash_make_error(ZZCrashReporterError::Code::reporterAlreadyEnabled,
                                    "A ZZCrashReporter instance has already been enabled");
    return false;
}

// An error of a step whose own failure lies underneath.
ZZCrashReporterError failedStep(const char* description, const ZZCrashReporterError& underlying) {
    return underlying.underlyingMachError() != 0
               ? zzcrash_make_mach_error(description, underlying.underlyingMachError())
               : zzcrash_make_posix_error(description, underlying.underlyingPOSIXError());
}

// The signal mode catches every crash signal; the exception-server mode
// catches only SIGABRT by a signal (an abort is no exception), the faults
// coming as exceptions.
bool installSignalHandlers(std::span<const int> signals, zzcrash_crash_context* context, ZZCrashReporterError* error) {
    ZZCrashSignalHandler* handler = ZZCrashSignalHandler::sharedHandler();
    for (const int signal : signals) {
        if (!handler->registerHandlerForSignal(signal, zzcrash_signal_handler_callback, context, error)) return false;
    }
    return true;
}

// The exceptions the server takes: bad access, bad instruction, arithmetic,
// software and breakpoint, and guard exceptions from version 13 of the kernel
// that raises them.
std::uint32_t exceptionMask() {
    constexpr std::uint32_t mask = zzcrash_exc_mask(ZZCRASH_EXC_BAD_ACCESS) |
                                   zzcrash_exc_mask(ZZCRASH_EXC_BAD_INSTRUCTION) |
                                   zzcrash_exc_mask(ZZCRASH_EXC_ARITHMETIC) | zzcrash_exc_mask(ZZCRASH_EXC_SOFTWARE) |
                                   zzcrash_exc_mask(ZZCRASH_EXC_BREAKPOINT);
    const auto host = ZZCrashHostInfo::currentHostInfo();
    return host && host->darwinVersion().major >= 13 ? mask | zzcrash_exc_mask(ZZCRASH_EXC_GUARD) : mask;
}

// Starts an exception server with the callback and registers it for the
// exceptions of exceptionMask; what was registered for them before goes to
// `previous`. Null, with the step that failed, when it cannot be done.
std::unique_ptr<ZZCrashMachExceptionServer> startExceptionServer(std::shared_ptr<ZZCrashMachExceptionPortSet>* previous,
                                                                 zzcrash_mach_exception_server_callback callback,
                                                                 void* context, ZZCrashReporterError* error) {
    ZZCrashReporterError failure(ZZCrashReporterError::Code::operatingSystemFailure, "");
    auto server = ZZCrashMachExceptionServer::create(callback, context, &failure);
    if (!server) {
        if (error) *error = failedStep("Failed to instantiate the Mach exception server.", failure);
        return nullptr;
    }
    const auto port = server->exceptionPortWithMask(exceptionMask(), &failure);
    if (!port) {
        if (error) *error = failedStep("Failed to instantiate the Mach exception port.", failure);
        return nullptr;
    }
    if (!port->registerForTask(getpid(), previous, &failure)) {
        if (error) *error = failedStep("Failed to set the target task's mach exception ports.", failure);
        return nullptr;
    }
    return server;
}

// The report folder's path as the enable resolved it: one given from the
// working folder is taken from where that is now, since a daemon moves to the
// root folder before it serves. Left as given where the working folder has no
// name (it was removed).
std::string fromTheRoot(const std::string& path) {
    if (path.starts_with('/')) return path;
    std::error_code unnamed;
    const std::filesystem::path here = std::filesystem::current_path(unnamed);
    return unnamed ? path : (here / path).string();
}

// An enable that fails after the folder was opened closes it: a handler
// installed before the failure finds no folder to write into, neither by its
// descriptor nor by its path.
void giveUpFolder(zzcrash_crash_context* context, int folder) {
    context->report_folder = -1;
    zzcrash_set_report_folder_path(context, "", 0);
    close(folder);
}

}  // namespace

bool ZZCrashReporter::enableCrashReporter(ZZCrashReporterError* error) {
    if (!claimTheProcess(error)) return false;
    zzcrash_memory_read_follow_forks();
    const int folder = openReportFolder(error);
    if (folder < 0) return false;
    if (!clearPendingReportName(error)) {
        close(folder);
        return false;
    }
    zzcrash_crash_context* context = &zzcrash_shared_crash_context;
    const std::string path = crashReportPath();
    zzcrash_set_report_file(context, folder, path.c_str() + path.rfind('/') + 1);
    // The reporter's own folders end the path, however it begins.
    const std::string folderPath = fromTheRoot(crashReportDirectory_);
    zzcrash_set_report_folder_path(context, folderPath.c_str(),
                                   folderPath.size() - (crashReportDirectory_.size() - ownFoldersStart()));
    const zzcrash_error_t facts =
        zzcrash_log_writer_init(&context->writer, applicationIdentifier_.c_str(), applicationVersion_.c_str(),
                                applicationMarketingVersion_ ? applicationMarketingVersion_->c_str() : nullptr,
                                mapToAsyncSymbolicationStrategy(config_.symbolicationStrategy()), false);
    if (facts != ZZCRASH_ESUCCESS)
        std::fprintf(stderr,
                     "[ZZCrashReporter] This process's own facts could not be read: crash reports will "
                     "go without its name, path and parent\n");
    context->writer.holds_stopped_threads = true;
    if (customData_) zzcrash_log_writer_set_custom_data(&context->writer, customData_->data(), customData_->size());
    context->images = zzcrash_shared_image_list();
    if (!zzcrash_loader_chain_is_prepared(context->images)) {
        if (error)
            *error = zzcrash_make_error(ZZCrashReporterError::Code::operatingSystemFailure,
                                        "The dynamic loader's list of loaded images could not be found in this "
                                        "program's headers: a crash could not read which images it runs");
        giveUpFolder(context, folder);
        return false;
    }
    if (!zzcrash_thread_stopper_install())
        std::fprintf(stderr,
                     "[ZZCrashReporter] Every real-time signal has a handler of the program's: crash "
                     "reports will hold the other threads by their ids only\n");
    const unsigned type = config_.signalHandlerType();
    const bool installed =
        type == ZZCrashReporterConfig::signalHandlerTypeBSD
            ? installSignalHandlers(crashSignals, context, error)
            : type != ZZCrashReporterConfig::signalHandlerTypeMach ||
                  (installSignalHandlers(abortSignal, context, error) && installExceptionServer(error));
    if (!installed) {
        giveUpFolder(context, folder);
        return false;
    }
    if (config_.shouldRegisterUncaughtExceptionHandler()) zzcrash_install_uncaught_exception_handler(context);
    // After the handlers, so that the exception server's thread is among the
    // threads covered. A thread left without a stack is no reason to refuse
    // the reporter to the others.
    if (!zzcrash_thread_stacks_install())
        std::fprintf(stderr,
                     "[ZZCrashReporter] Every real-time signal has a handler of the program's: the "
                     "threads running now get no alternate signal stack\n");
    // Last: the enable's own opens never spend the reserve, and a program
    // near its limit keeps what the enable left free for its crash.
    zzcrash_descriptor_reserve_fill();
    enabled_ = true;
    return true;
}

bool ZZCrashReporter::installAlternateStackForCurrentThread() { return zzcrash_thread_install_alternate_stack(); }

// The faults come to the server through the bridge, which the process gets once.
bool ZZCrashReporter::installExceptionServer(ZZCrashReporterError* error) {
    if (!zzcrash_fault_bridge_install()) {
        if (error) *error = zzcrash_make_posix_error("Failed to register signal handler", errno);
        return false;
    }
    zzcrash_crash_context* context = &zzcrash_shared_crash_context;
    auto server = startExceptionServer(&previousMachPorts_, zzcrash_mach_exception_callback, context, error);
    if (!server) return false;
    machServer_ = server.release();
    context->previous_ports =
        previousMachPorts_ ? previousMachPorts_->asyncSafeRepresentation() : zzcrash_mach_exception_port_set{};
    return true;
}
