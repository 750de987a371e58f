/*
 * Builds the JSON exception entry of an event from a crash report. It picks one case (a language
 * exception, else a signal, else a Mach exception), then adds the stack trace and the crashed
 * thread's number. Names, codes and signal text from the report go through shownName before they
 * reach the entry. crashInfoMessage, signalExceptionValue, namesSignal and crashedThread also
 * serve callers outside this file.
 */
#include "ZeraZov/Integrations/ErrorTracking/Private/CrashReportException.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/UTF8.h"
#include "ZeraZov/Core/Utilities/UnicodeText.h"
#include "ZeraZov/Integrations/ErrorTracking/Private/ExceptionStackFrames.h"
#include "ZeraZov/Integrations/ErrorTracking/Private/HexAddress.h"
#include "ZeraZov/Integrations/ErrorTracking/Private/MachExceptionNames.h"
#include "ZeraZov/Integrations/ErrorTracking/Private/RuntimeFailureMessage.h"

namespace zerazov {
namespace {

using nlohmann::json;

json mechanism(const char* type) { return {{"type", type}, {"handled", false}, {"synthetic", false}}; }

// A name the report gives, as the event shows it: a pending report is bytes on
// disk, whatever wrote them, and an escape sequence or any other control
// character in a name would reach whoever reads the event in a terminal.
// Each of them, and each ill-formed UTF-8 sequence, becomes U+FFFD.
std::string shownName(std::string_view name) {
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const platform::UTF8Sequence sequence = platform::decodeUTF8(name, at);
        // This covers C0 controls below 0x20 and DEL with the C1 controls, 0x7F to 0x9F. ESC
        // (0x1B), for example, becomes the replacement.
        const bool control = sequence.scalar < 0x20 || (sequence.scalar >= 0x7F && sequence.scalar < 0xA0);
        shown.append(sequence.wellFormed && !control ? name.substr(at, sequence.length) : replacement);
        // Advancing by the decoded length gives one replacement per sequence, however many bytes
        // decodeUTF8 counted for it.
        at += sequence.length;
    }
    return shown;
}

json exceptionEntry(const ZZCrashReportExceptionInfo& exception) {
    json entry = json::object();
    // An empty name or reason leaves its key out instead of writing an empty string.
    if (!exception.exceptionName().empty()) entry["type"] = shownName(exception.exceptionName());
    if (!exception.exceptionReason().empty()) entry["value"] = exception.exceptionReason();
    entry["mechanism"] = mechanism("nsexception");
    return entry;
}

json signalEntry(const ZZCrashReportSignalInfo& signal, const std::optional<std::string>& message) {
    json entry = json::object();
    // When the message names a runtime failure kind, that kind is the type and the whole message
    // the value. Otherwise the signal's name is the type, and the value is signalExceptionValue's
    // text, or absent.
    const auto failure = message ? runtimeFailureKind(*message) : std::nullopt;
    const auto value = failure ? message : signalExceptionValue(signal);
    if (failure) entry["type"] = shownName(*failure);
    if (!failure && !signal.name().empty()) entry["type"] = shownName(signal.name());
    if (value) entry["value"] = *value;
    json details = json::object();
    if (!signal.code().empty()) details["code"] = shownName(signal.code());
    if (!signal.name().empty()) details["name"] = shownName(signal.name());
    if (message) details["crash_info_message"] = *message;
    entry["mechanism"] = mechanism("signal");
    entry["mechanism"]["meta"] = {{"signal", details}};
    return entry;
}

json machEntry(const ZZCrashReportMachExceptionInfo& machInfo) {
    json entry{{"type", machExceptionName(machInfo.type())}, {"value", machExceptionValue(machInfo)}};
    json details{{"exception", machInfo.type()}};
    const auto& codes = machInfo.codes();
    // Mach exception codes are signed; the value text reads them so, and so does this.
    if (!codes.empty()) details["code"] = static_cast<std::int64_t>(codes[0]);
    if (codes.size() > 1) details["subcode"] = codes[1];
    entry["mechanism"] = mechanism("mach_exception");
    entry["mechanism"]["meta"] = {{"mach", details}};
    return entry;
}

std::optional<json> caseEntry(const ZZCrashReport& report) {
    // Exception info wins over a signal, and a signal over a Mach exception. A report with none of
    // them gives no entry, and crashReportException then returns nothing.
    if (report.hasExceptionInfo()) return exceptionEntry(*report.exceptionInfo());
    if (namesSignal(report.signalInfo())) return signalEntry(report.signalInfo(), crashInfoMessage(report));
    if (report.machExceptionInfo()) return machEntry(*report.machExceptionInfo());
    return std::nullopt;
}

}  // namespace

std::optional<json> crashReportException(const ZZCrashReport& report, const std::vector<ZeraZovStackFrame>& frames) {
    auto entry = caseEntry(report);
    if (!entry) return std::nullopt;
    if (auto trace = stackTrace(frames)) (*entry)["stacktrace"] = std::move(*trace);
    // The crashed thread's number, or the first thread's if none is marked crashed.
    if (const auto* thread = crashedThread(report)) (*entry)["thread_id"] = thread->threadNumber();
    return entry;
}

std::optional<std::string> crashInfoMessage(const ZZCrashReport& report) {
    const auto& message = report.signalInfo().crashInfoMessage();
    if (!message) return std::nullopt;
    const auto trimmed = trimmedWhitespaceAndNewlines(*message);
    // A message of only whitespace and newlines counts as absent.
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

std::optional<std::string> signalExceptionValue(const ZZCrashReportSignalInfo& signalInfo) {
    // Both name and code are needed; either one empty gives no value, and the entry then has no
    // "value" key.
    if (signalInfo.name().empty() || signalInfo.code().empty()) return std::nullopt;
    return shownName(signalInfo.name()) + " (code " + shownName(signalInfo.code()) + ") at address " +
           hexAddressText(signalInfo.address());
}

bool namesSignal(const ZZCrashReportSignalInfo& signalInfo) {
    // A name of "#0" counts as no signal, like an empty one, so caseEntry goes on to the Mach
    // case.
    return !signalInfo.name().empty() && signalInfo.name() != "#0";
}

const ZZCrashReportThreadInfo* crashedThread(const ZZCrashReport& report) {
    const auto& threads = report.threads();
    if (threads.empty()) return nullptr;
    const auto crashed = std::find_if(threads.begin(), threads.end(),
                                      [](const ZZCrashReportThreadInfo& thread) { return thread.crashed(); });
    // Returns nullptr only for an empty thread list.
    return crashed != threads.end() ? &*crashed : &threads.front();
}

}  // namespace zerazov
