/*
 * Turns log records into the OTLP JSON logs shape. otlpLogsPayload wraps the records, in input
 * order, under one resource and one scope. otlpLogRecord builds each record from its timestamps,
 * severity, body, trace identifiers and merged attributes. Attribute maps go through
 * otlpAttributes, which drops null members and sorts keys, and text from the record passes through
 * validUTF8 or putValidText before it is written.
 */
#include "ZeraZov/Integrations/Logs/Private/ZeraZovOTLPLogs.h"

#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/UTF8.h"
#include "ZeraZov/Core/Events/ZeraZovLibraryInfo.h"
#include "ZeraZov/Core/Utilities/JSONHelpers.h"
#include "ZeraZov/Integrations/Logs/Private/ZeraZovOTLPAnyValue.h"

namespace zerazov {
namespace {

using json = nlohmann::json;

// The caller's attributes come last so that they win over the built-in ones.
json mergedAttributes(const ZeraZovLogRecord& record) {
    json merged = json::object();
    putValidText(merged, "zerazovDistinctId", record.distinctId);
    putValidText(merged, "sessionId", record.sessionId);
    putValidText(merged, "screen.name", record.screenName);
    putValidText(merged, "app.state", record.appState);
    // The keys go in as a JSON array, which otlpAttributes later writes as an arrayValue of
    // stringValues.
    if (!record.featureFlagKeys.empty()) merged["feature_flags"] = record.featureFlagKeys;
    // update overwrites keys of the same name, so a caller attribute named sessionId replaces the
    // record's own sessionId.
    if (record.attributes.is_object()) merged.update(record.attributes);
    return merged;
}

}  // namespace

// Each step of the raw value adds 4: raw 0 gives 1, raw 1 gives 5 and raw 2 gives 9.
int otlpSeverityNumber(ZeraZovLogSeverity severity) noexcept { return 1 + 4 * static_cast<int>(severity); }

json otlpLogRecord(const ZeraZovLogRecord& record) noexcept {
    json object = {
        {"timeUnixNano", platform::validUTF8(record.timeUnixNano)},
        {"observedTimeUnixNano", platform::validUTF8(record.observedTimeUnixNano)},
        {"severityNumber", otlpSeverityNumber(record.level)},
        {"severityText", logSeverityName(record.level)},
        {"body", {{"stringValue", platform::validUTF8(record.body)}}},
    };
    const json merged = mergedAttributes(record);
    // An empty merge leaves the attributes member out rather than writing an empty list.
    if (!merged.empty()) object["attributes"] = otlpAttributes(merged);
    putValidText(object, "traceId", record.traceId);
    putValidText(object, "spanId", record.spanId);
    // Only absence is tested, so stored flags of 0 are still written.
    if (record.traceFlags) object["flags"] = *record.traceFlags;
    return object;
}

json otlpLogsPayload(const std::vector<ZeraZovLogRecord>& records, const json& resourceAttributes,
                     std::string_view scopeVersion) noexcept {
    json logRecords = json::array();
    for (const auto& record : records) logRecords.push_back(otlpLogRecord(record));
    json scopeLogs = {
        {"scope", {{"name", ZeraZovLibraryInfo::defaultName}, {"version", platform::validUTF8(scopeVersion)}}},
        {"logRecords", std::move(logRecords)},
    };
    json resourceLogs = {
        {"resource", {{"attributes", otlpAttributes(resourceAttributes)}}},
        {"scopeLogs", json::array({std::move(scopeLogs)})},
    };
    // There is always one resourceLogs entry holding one scopeLogs entry; an empty records vector
    // yields an empty logRecords array.
    return {{"resourceLogs", json::array({std::move(resourceLogs)})}};
}

}  // namespace zerazov
