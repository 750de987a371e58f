/*
 * Changes the case of UTF-8 text one scalar at a time: each scalar is decoded, mapped through a
 * wide-character ctype facet and encoded again. capitalized upper-cases the scalar after
 * whitespace and lower-cases the rest, while lowercased lower-cases everything; malformed bytes
 * are copied unchanged.
 */
#include "Hotkeys/Private/Capitalization.h"

#include <cstdint>
#include <locale>
#include <stdexcept>

#include "Hotkeys/ModifierFlags.h"
#include "Platform/Foundation/UTF8.h"

namespace hotkeys {

namespace {

// Case mapping of the whole of Unicode, whatever locale the process runs in.
const std::ctype<wchar_t>& unicodeCase() {
    // Built once, on first use; when the C.UTF-8 locale is missing, the classic locale maps ASCII
    // only.
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();  // ASCII case only
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

std::uint32_t mapCase(std::uint32_t scalar, bool upper) {
    const auto& facet = unicodeCase();
    const auto wide = static_cast<wchar_t>(scalar);
    return static_cast<std::uint32_t>(upper ? facet.toupper(wide) : facet.tolower(wide));
}

// Each scalar mapped by `upperAt(previous scalar)`: true for upper case.
template <typename UpperAt>
std::string mapScalars(std::string_view text, UpperAt upperAt) {
    std::string result;
    // Starting as a space makes the first scalar count as the start of a word.
    std::uint32_t previous = ' ';
    while (!text.empty()) {
        const auto decoded = platform::decodeUTF8(text);
        const auto bytes = text.substr(0, decoded.length);
        text.remove_prefix(decoded.length);
        // Malformed bytes never become `previous`, so the next scalar is judged by the last
        // well-formed one.
        if (!decoded.wellFormed) {
            result += bytes;
            continue;
        }
        const std::uint32_t mapped = mapCase(decoded.scalar, upperAt(previous));
        // When the mapped value cannot be encoded, the original bytes are kept.
        result += stringFromUnicodeScalar(mapped).value_or(std::string(bytes));
        previous = decoded.scalar;
    }
    return result;
}

}  // namespace

std::string capitalized(std::string_view text) {
    return mapScalars(text,
                      [](std::uint32_t previous) { return previous == ' ' || previous == '\t' || previous == '\n'; });
}

std::string lowercased(std::string_view text) {
    return mapScalars(text, [](std::uint32_t) { return false; });
}

}  // namespace hotkeys
