#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The one reading of UTF-8 outside the crash reporter (which links nothing of
// the project and keeps its own), so that every part of the program agrees on
// what is text and repairs what is not alike. Ill-formed are a byte that starts
// no sequence, a sequence cut short, an overlong form, a surrogate and a value
// past U+10FFFF.
struct UTF8Sequence {
    char32_t scalar = 0;  // U+FFFD for an ill-formed part
    // The bytes taken, never 0. An ill-formed part runs as far as its bytes
    // could still have begun a well-formed sequence, and at least its first
    // byte: the part one U+FFFD stands for, as the JSON library's writer
    // counts it, so that text repaired here and text it repairs read the same.
    std::size_t length = 1;
    bool wellFormed = false;
};

// What starts at byte `at` (before the end) of `text`.
UTF8Sequence decodeUTF8(std::string_view text, std::size_t at = 0);

// True when the whole text is well-formed UTF-8: what JSON text must be made of.
bool isValidUTF8(std::string_view text);

// The text with each ill-formed part replaced by U+FFFD; well-formed text comes
// back unchanged.
std::string validUTF8(std::string_view text);

}  // namespace platform
