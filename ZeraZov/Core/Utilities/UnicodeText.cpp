/*
 * Trims Unicode white space and line breaks from either end of UTF-8 text by decoding one scalar
 * at a time, first from the front and then from the back, and answers a view into the caller's
 * text rather than a copy. Both public trims share one loop and differ only in the predicate they
 * pass. isBlank is the full trim tested for emptiness.
 */
#include "ZeraZov/Core/Utilities/UnicodeText.h"

#include "Platform/Foundation/UTF8.h"

namespace zerazov {
namespace {

using platform::decodeUTF8;
using platform::UTF8Sequence;

// The scalar that ends the text, found by stepping back over continuation bytes.
UTF8Sequence decodeLast(std::string_view text) {
    // A UTF-8 scalar is at most four bytes, so the lead byte of the last one lies within the final
    // four: for a 10-byte text, only indices 9 down to 6 are looked at.
    const std::size_t earliest = text.size() > 4 ? text.size() - 4 : 0;
    for (std::size_t start = text.size(); start-- > earliest;) {
        if ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) continue;
        const UTF8Sequence last = decodeUTF8(text, start);
        // A lead byte whose sequence does not end exactly at the end of the text gives an empty
        // sequence, which the trim loop takes as not well formed and stops on.
        return start + last.length == text.size() ? last : UTF8Sequence{};
    }
    return {};
}

// LF, VT, FF, CR, NEL and the line and paragraph separators; trimmedWhitespace keeps these even
// though isWhitespaceOrNewline counts them.
bool isNewline(char32_t value) {
    return (value >= 0x0A && value <= 0x0D) || value == 0x85 || value == 0x2028 || value == 0x2029;
}

bool isWhitespaceOrNewline(char32_t value) {
    if (value >= 0x09 && value <= 0x0D) return true;
    if (value >= 0x2000 && value <= 0x200A) return true;
    switch (value) {
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return false;
    }
}

template <typename Trimmed>
std::string_view trimmed(std::string_view text, Trimmed isTrimmed) {
    while (!text.empty()) {
        const UTF8Sequence first = decodeUTF8(text);
        // Trimming stops at the first malformed sequence, so bytes that do not decode are never
        // cut away, even if blanks lie beyond them.
        if (!first.wellFormed || !isTrimmed(first.scalar)) break;
        text.remove_prefix(first.length);
    }
    while (!text.empty()) {
        const UTF8Sequence last = decodeLast(text);
        if (!last.wellFormed || !isTrimmed(last.scalar)) break;
        text.remove_suffix(last.length);
    }
    return text;
}

}  // namespace

std::string_view trimmedWhitespaceAndNewlines(std::string_view text) { return trimmed(text, isWhitespaceOrNewline); }

std::string_view trimmedWhitespace(std::string_view text) {
    return trimmed(text, [](char32_t value) { return isWhitespaceOrNewline(value) && !isNewline(value); });
}

bool isBlank(std::string_view text) { return trimmedWhitespaceAndNewlines(text).empty(); }

}  // namespace zerazov
