#include "Platform/Foundation/UTF8.h"

#include <utf8proc.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace platform {
namespace {

using nlohmann::json;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The bytes where a sequence's rules change: ASCII, the ends of the
// continuation range and of its narrowed parts after E0, ED, F0 and F4, and
// bytes that start a sequence of their own or none. No control character,
// quote or backslash, which JSON text escapes.
const std::vector<unsigned char> kEdges{0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xE0, 0xF0, 0xFF};

// Every lead byte JSON text takes unescaped before each pair of edges.
std::vector<std::string> texts() {
    std::vector<std::string> all;
    for (int lead = 0x20; lead <= 0xFF; ++lead) {
        if (lead == '"' || lead == '\\') continue;
        for (const auto second : kEdges) {
            for (const auto third : kEdges) {
                for (const auto fourth : kEdges) {
                    all.push_back({static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third),
                                   static_cast<char>(fourth)});
                }
            }
        }
    }
    return all;
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += {digits[value >> 4], digits[value & 0xF], ' '};
    }
    return text;
}

// What an ill-formed part is, byte by byte: each is one U+FFFD long.
TEST(UTF8, AnIllFormedPartRunsAsFarAsItCouldStillHaveBeenText) {
    const struct {
        const char* bytes;
        std::size_t length;
    } parts[] = {
        {"\x80", 1},              // a continuation with no lead
        {"\xC0\xAF", 1},          // C0 and C1 lead only overlong forms
        {"\xE0\x80\x80", 1},      // overlong: E0 takes A0 and above
        {"\xED\xA0\x80", 1},      // a surrogate: ED takes 9F and below
        {"\xF0\x8F\xBF\xBF", 1},  // overlong: F0 takes 90 and above
        {"\xF4\x90\x80\x80", 1},  // past U+10FFFF
        {"\xF5\x80\x80\x80", 1},  // no lead after F4
        {"\xE2\x82", 2},          // cut short by the end
        {"\xE2\x82"
         "A",
         2},                      // cut short by the next character
        {"\xF0\x9F\x98", 3},      // the longest, cut before its last byte
        {"\xF0\x9F\xC3\xA9", 2},  // cut short by a lead
    };
    for (const auto& [bytes, length] : parts) {
        const UTF8Sequence sequence = decodeUTF8(bytes);
        EXPECT_FALSE(sequence.wellFormed) << hex(bytes);
        EXPECT_EQ(sequence.length, length) << hex(bytes);
        EXPECT_EQ(sequence.scalar, U'\uFFFD') << hex(bytes);
    }
}

// utf8proc's reading of the first sequence is the oracle: every lead byte
// with every second byte and the edges after them.
TEST(UTF8, DecodesEverySequenceAsUtf8procDoes) {
    for (int lead = 0; lead <= 0xFF; ++lead) {
        for (int second = 0; second <= 0xFF; ++second) {
            for (const auto third : kEdges) {
                for (const auto fourth : kEdges) {
                    const char bytes[] = {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third),
                                          static_cast<char>(fourth)};
                    utf8proc_int32_t scalar = -1;
                    const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(bytes), 4, &scalar);
                    const UTF8Sequence sequence = decodeUTF8(std::string_view(bytes, 4));
                    ASSERT_EQ(sequence.wellFormed, length > 0) << hex({bytes, 4});
                    if (!sequence.wellFormed) continue;
                    ASSERT_EQ(sequence.length, static_cast<std::size_t>(length)) << hex({bytes, 4});
                    ASSERT_EQ(sequence.scalar, static_cast<char32_t>(scalar)) << hex({bytes, 4});
                }
            }
        }
    }
}

// The JSON library is the oracle for both: its parser takes exactly the texts
// that are valid, and its writer repairs the others as validUTF8 does.
TEST(UTF8, ValidAndRepairedAsTheJSONLibraryReadsAndWritesText) {
    for (const auto& text : texts()) {
        const std::string quoted = "\"" + text + "\"";
        ASSERT_EQ(isValidUTF8(text), json::accept(quoted)) << hex(text);
        const auto written = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
        ASSERT_EQ(validUTF8(text), json::parse(written).get<std::string>()) << hex(text);
    }
}

TEST(UTF8, RepairKeepsValidTextAndReplacesEachIllFormedPartOnce) {
    const std::string valid = "caf\xC3\xA9, \xF0\x9F\x98\x80, \xE4\xB8\xAD\xE6\x96\x87";
    EXPECT_EQ(validUTF8(valid), valid);
    EXPECT_EQ(validUTF8(""), "");
    EXPECT_EQ(validUTF8("a\xE2\x82"
                        "b\xFF"),
              "a" + std::string(kReplacement) + "b" + std::string(kReplacement));
}

// ASCII is checked eight bytes at a time, so every sequence is tried at every
// offset of a long text, on both sides of a word's edge and at the very end.
TEST(UTF8, ASequenceCountsWhereverItSitsInLongText) {
    const struct {
        const char* sequence;
        bool valid;
    } sequences[] = {{"\xC3\xA9", true},      {"\xF0\x9F\x99\x82", true}, {"\x80", false}, {"\xC0\xAF", false},
                     {"\xED\xA0\x80", false}, {"\xE6\x97", false},        {"\xFF", false}, {"\x7F", true}};
    for (const auto& [sequence, valid] : sequences) {
        for (std::size_t offset = 0; offset <= 20; ++offset) {
            for (const std::size_t after : {std::size_t{0}, std::size_t{3}, std::size_t{11}}) {
                const std::string text = std::string(offset, 'a') + sequence + std::string(after, 'b');
                EXPECT_EQ(isValidUTF8(text), valid) << "offset " << offset << ", " << after << " after";
            }
        }
    }
}

}  // namespace
}  // namespace platform
