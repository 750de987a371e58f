#include "ZeraZov/Core/Utilities/JSONHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/BoundedJSON.h"
#include "Platform/Foundation/UTF8.h"
#include "ZeraZov/Core/Utilities/ZeraZovDebugLog.h"

namespace zerazov {
namespace {

using json = nlohmann::json;

bool isValidScalar(const json& value) {
    switch (value.type()) {
    case json::value_t::string: return platform::isValidUTF8(value.get_ref<const json::string_t&>());
    case json::value_t::number_float: return std::isfinite(value.get<double>());
    case json::value_t::binary:
    case json::value_t::discarded: return false;
    default: return true;
    }
}

}  // namespace

const std::string* stringMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return nullptr;
    return found->get_ptr<const std::string*>();
}

bool isValidJSONValue(const json& value, std::size_t maxDepth) {
    // The usual property is a single value, which needs no list of what is left.
    if (!value.is_structured()) return isValidScalar(value);
    // Walked with a list instead of recursion: a property read from a server or a
    // file may nest deeper than the stack allows.
    std::vector<std::pair<const json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (current->is_structured() && depth + 1 > maxDepth) return false;
        if (current->is_object()) {
            for (const auto& [key, member] : current->items()) {
                if (!platform::isValidUTF8(key)) return false;
                pending.emplace_back(&member, depth + 1);
            }
        } else if (current->is_array()) {
            for (const auto& element : *current) pending.emplace_back(&element, depth + 1);
        } else if (!isValidScalar(*current)) {
            return false;
        }
    }
    return true;
}

// Builds a new object rather than erasing from a copy: copying a value recurses
// once per level, so one nested too deep must be left behind before anything copies it.
std::optional<json> sanitizeOptionalDictionary(const std::optional<json>& properties) {
    return properties ? sanitizeDictionary(*properties) : std::nullopt;
}

void putValidText(json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = platform::validUTF8(*value);
}

std::optional<json> sanitizeDictionary(const json& properties, std::size_t maxDepth) {
    if (!properties.is_object() || properties.empty()) return std::nullopt;
    json result = json::object();
    for (const auto& [key, value] : properties.items()) {
        if (platform::isValidUTF8(key) && isValidJSONValue(value, maxDepth)) {
            result[key] = value;
            continue;
        }
        // A key that is not UTF-8 is still named, its bad bytes as U+FFFD.
        ZeraZovDebugLog::write("property: " + platform::validUTF8(key) + " isn't serializable, dropping the item");
    }
    return result;
}

bool isSanitizedDictionary(const json& properties, std::size_t maxDepth) {
    if (!properties.is_object()) return false;
    const auto members = properties.items();
    return std::all_of(members.begin(), members.end(), [maxDepth](const auto& member) {
        return platform::isValidUTF8(member.key()) && isValidJSONValue(member.value(), maxDepth);
    });
}

// Events reach the queue already sanitised, so the usual dictionary is written
// as it is: checking it walks it once, where a sanitised copy would copy it all.
std::optional<std::string> toJSONData(const json& dictionary, int indent) {
    if (!dictionary.is_object() || dictionary.empty()) return std::nullopt;
    // The dictionary itself is the outermost level of the text.
    constexpr std::size_t memberDepth = platform::BoundedJSON::maxDepth - 1;
    std::optional<json> sanitized;
    if (!isSanitizedDictionary(dictionary, memberDepth)) sanitized = sanitizeDictionary(dictionary, memberDepth);
    try {
        return (sanitized ? *sanitized : dictionary).dump(indent);
    } catch (const json::exception& error) {
        ZeraZovDebugLog::write(std::string("Failed to serialize dictionary to JSON: ") + error.what());
        return std::nullopt;
    }
}

std::optional<json> jsonObject(std::string_view bytes) {
    auto parsed = platform::BoundedJSON::parse(bytes);
    if (parsed.failed() || !parsed->is_object()) return std::nullopt;
    return std::move(*parsed);
}

nlohmann::json merged(const nlohmann::json& base, const nlohmann::json& overlay) {
    nlohmann::json result = base.is_object() ? base : nlohmann::json::object();
    for (const auto& [key, value] : overlay.items()) result[key] = value;
    return result;
}

}  // namespace zerazov
