#include "Platform/Foundation/UTF8.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
constexpr char32_t replacementScalar = 0xFFFD;

// The sequence a byte starts: its length (0 for none), the value bits the byte
// carries, and the range the next byte must lie in, narrower than 80..BF where
// a wider one would let in overlong forms, surrogates or values past U+10FFFF.
struct Lead {
    std::size_t length = 0;
    char32_t bits = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

Lead leadOf(unsigned char byte) {
    if (byte < 0x80) return {1, byte};
    if (byte < 0xC2) return {};
    if (byte < 0xE0) return {2, byte & 0x1Fu};
    if (byte == 0xE0) return {3, 0, 0xA0};
    if (byte == 0xED) return {3, 0x0D, 0x80, 0x9F};
    if (byte < 0xF0) return {3, byte & 0x0Fu};
    if (byte == 0xF0) return {4, 0, 0x90};
    if (byte < 0xF4) return {4, byte & 0x07u};
    if (byte == 0xF4) return {4, 0x04, 0x80, 0x8F};
    return {};
}

// Most text is ASCII: eight bytes without a high bit go at once.
std::size_t asciiRunLength(std::string_view text, std::size_t at) {
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    std::size_t length = 0;
    std::uint64_t word = 0;
    while (text.size() - at - length >= sizeof word) {
        std::memcpy(&word, text.data() + at + length, sizeof word);
        if (word & highBits) break;
        length += sizeof word;
    }
    return length;
}

}  // namespace

UTF8Sequence decodeUTF8(std::string_view text, std::size_t at) {
    const Lead lead = leadOf(static_cast<unsigned char>(text[at]));
    if (lead.length == 0) return {replacementScalar, 1, false};
    char32_t scalar = lead.bits;
    for (std::size_t taken = 1; taken < lead.length; ++taken) {
        const unsigned char low = taken == 1 ? lead.low : 0x80;
        const unsigned char high = taken == 1 ? lead.high : 0xBF;
        const auto next = at + taken < text.size() ? static_cast<unsigned char>(text[at + taken]) : 0;
        if (next < low || next > high) return {replacementScalar, taken, false};
        scalar = (scalar << 6) | (next & 0x3Fu);
    }
    return {scalar, lead.length, true};
}

bool isValidUTF8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        at += asciiRunLength(text, at);
        if (at == text.size()) break;
        const UTF8Sequence sequence = decodeUTF8(text, at);
        if (!sequence.wellFormed) return false;
        at += sequence.length;
    }
    return true;
}

std::string validUTF8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const UTF8Sequence sequence = decodeUTF8(text, at);
        if (sequence.wellFormed) {
            result.append(text.substr(at, sequence.length));
        } else {
            result.append(replacementCharacter);
        }
        at += sequence.length;
    }
    return result;
}

}  // namespace platform
