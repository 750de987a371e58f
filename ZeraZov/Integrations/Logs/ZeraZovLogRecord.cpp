/*
 * Converts a log record to and from a JSON dictionary for storage, using the same member names in
 * both directions. fromDictionary reads each member with a type check and falls back to a default
 * or to absence when the member is missing or of the wrong type. It fails only when the input is
 * not an object or has no text body. toDictionary writes the stored form, passing text through
 * validUTF8 and attributes through sanitizeDictionary.
 */
#include "ZeraZov/Integrations/Logs/ZeraZovLogRecord.h"

#include <utility>

#include "Platform/Foundation/UTF8.h"
#include "ZeraZov/Core/Events/ZeraZovAPIDateFormatter.h"
#include "ZeraZov/Core/Utilities/JSONHelpers.h"

namespace zerazov {
namespace {

using json = nlohmann::json;

// Only a string counts; a number or null under the key reads the same as a missing key.
std::optional<std::string> textMember(const json& dictionary, const char* key) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

ZeraZovLogSeverity levelMember(const json& dictionary) {
    const auto text = textMember(dictionary, "level");
    // A missing level and a name that logSeverityFromString rejects both fall back to info.
    if (!text) return ZeraZovLogSeverity::info;
    return logSeverityFromString(*text).value_or(ZeraZovLogSeverity::info);
}

json attributesMember(const json& dictionary) {
    const auto found = dictionary.find("attributes");
    // Any attributes value that is not an object, such as an array or a string, is replaced with
    // an empty object.
    if (found == dictionary.end() || !found->is_object()) return json::object();
    return *found;
}

// A list with one element that is not text is not a list of flag keys at all.
std::vector<std::string> flagKeysMember(const json& dictionary) {
    const auto found = dictionary.find("featureFlagKeys");
    if (found == dictionary.end() || !found->is_array()) return {};
    std::vector<std::string> keys;
    for (const auto& key : *found) {
        // For example, ["a", 1] yields an empty list, not ["a"].
        if (!key.is_string()) return {};
        keys.push_back(key.get<std::string>());
    }
    return keys;
}

// Trace flags are a 32-bit field on the wire; wider stored numbers keep their low bits.
std::optional<std::uint32_t> traceFlagsMember(const json& dictionary) {
    const auto found = dictionary.find("traceFlags");
    if (found == dictionary.end()) return std::nullopt;
    // A stored 4294967297 (2^32 + 1) keeps its low bits and reads as 1; a negative integer wraps
    // the same way, so -1 becomes 4294967295.
    if (found->is_number_unsigned()) return static_cast<std::uint32_t>(found->get<std::uint64_t>());
    if (found->is_number_integer()) return static_cast<std::uint32_t>(found->get<std::int64_t>());
    // Floats, text and every other kind leave the trace flags absent.
    return std::nullopt;
}

// When sanitizeDictionary returns nothing, an empty object is stored in place of the attributes.
json storedAttributes(const json& attributes) { return sanitizeDictionary(attributes).value_or(json::object()); }

json storedFlagKeys(const std::vector<std::string>& keys) {
    json stored = json::array();
    for (const auto& key : keys) stored.push_back(platform::validUTF8(key));
    return stored;
}

}  // namespace

// observedTimeUnixNano is initialised from timeUnixNano, so timeUnixNano must be declared before
// it in the class, or it would be read before it is set.
ZeraZovLogRecord::ZeraZovLogRecord(std::string body_, ZeraZovLogSeverity level_)
    : body(std::move(body_)), level(level_), timeUnixNano(nowUnixNanosString()), observedTimeUnixNano(timeUnixNano) {}

std::optional<ZeraZovLogRecord> ZeraZovLogRecord::fromDictionary(const json& dictionary) noexcept {
    if (!dictionary.is_object()) return std::nullopt;
    auto body = textMember(dictionary, "body");
    if (!body) return std::nullopt;
    ZeraZovLogRecord record(std::move(*body), levelMember(dictionary));
    record.attributes = attributesMember(dictionary);
    // A stored time replaces the clock time taken by the constructor; without one, the record
    // keeps the time at which it was read.
    record.timeUnixNano = textMember(dictionary, "timeUnixNano").value_or(record.timeUnixNano);
    // This falls back to timeUnixNano as already set just above, so a record with no observed time
    // gets its event time, whether that came from the dictionary or from the clock.
    record.observedTimeUnixNano = textMember(dictionary, "observedTimeUnixNano").value_or(record.timeUnixNano);
    record.featureFlagKeys = flagKeysMember(dictionary);
    record.traceId = textMember(dictionary, "traceId");
    record.spanId = textMember(dictionary, "spanId");
    record.traceFlags = traceFlagsMember(dictionary);
    record.distinctId = textMember(dictionary, "distinctId");
    record.sessionId = textMember(dictionary, "sessionId");
    record.screenName = textMember(dictionary, "screenName");
    record.appState = textMember(dictionary, "appState");
    return record;
}

json ZeraZovLogRecord::toDictionary() const noexcept {
    json dictionary = {
        {"body", platform::validUTF8(body)},
        {"level", logSeverityName(level)},
        {"timeUnixNano", platform::validUTF8(timeUnixNano)},
        {"observedTimeUnixNano", platform::validUTF8(observedTimeUnixNano)},
        {"featureFlagKeys", storedFlagKeys(featureFlagKeys)},
    };
    // Empty attributes and attributes that are not an object are left out, and fromDictionary
    // reads that absence back as an empty object.
    if (attributes.is_object() && !attributes.empty()) dictionary["attributes"] = storedAttributes(attributes);
    putValidText(dictionary, "traceId", traceId);
    putValidText(dictionary, "spanId", spanId);
    // Written as a JSON number, which traceFlagsMember reads back as an unsigned integer.
    if (traceFlags) dictionary["traceFlags"] = *traceFlags;
    putValidText(dictionary, "distinctId", distinctId);
    putValidText(dictionary, "sessionId", sessionId);
    putValidText(dictionary, "screenName", screenName);
    putValidText(dictionary, "appState", appState);
    return dictionary;
}

}  // namespace zerazov
