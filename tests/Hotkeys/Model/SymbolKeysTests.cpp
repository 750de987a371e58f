/*
 * Tests the table of special keys behind shortcut text. Each SpecialKey maps to a key code and
 * back, F1 to F20 are named by number with consecutive key equivalents, and only keypad keys lack
 * a key equivalent. Also covers the localized-string lookup, which falls back to the key it was
 * asked for, and capitalization, which uppercases the first letter of each word and lowercases the
 * rest, but leaves caseless text and invalid UTF-8 as they are.
 */
#include <gtest/gtest.h>

#include "Hotkeys/Key.h"
#include "Hotkeys/ModifierFlags.h"
#include "Hotkeys/Private/Capitalization.h"
#include "Hotkeys/Private/LocalizedStrings.h"
#include "Hotkeys/Private/SymbolKeys.h"

namespace {

using hotkeys::SpecialKey;

TEST(SpecialKeyTest, EveryCaseHasItsOwnKeyCode) {
    const auto& map = hotkeys::specialKeyCodeMap();
    // 53 entries, one for each enum case from 0 through keypadPlus.
    ASSERT_EQ(map.size(), 53u);
    for (int i = 0; i <= static_cast<int>(SpecialKey::keypadPlus); ++i) {
        const auto key = static_cast<SpecialKey>(i);
        // The round trip from key to code and back must land on the same key, so no two keys can
        // share a code.
        EXPECT_EQ(hotkeys::specialKey(hotkeys::keyCode(key)), key) << i;
    }
}

TEST(SpecialKeyTest, LooksUpByKeyCode) {
    EXPECT_EQ(hotkeys::specialKey(124), SpecialKey::rightArrow);
    EXPECT_EQ(hotkeys::specialKey(hotkeys::Key::f17.rawValue), SpecialKey::f17);
    EXPECT_EQ(hotkeys::specialKey(71), SpecialKey::keypadClear);
    // An ordinary letter and the command modifier key are not special keys.
    EXPECT_FALSE(hotkeys::specialKey(hotkeys::Key::a.rawValue));
    EXPECT_FALSE(hotkeys::specialKey(hotkeys::Key::command.rawValue));
}

TEST(SpecialKeyTest, FunctionKeysShowTheirNumberAndMapToConsecutiveMenuCharacters) {
    for (int n = 0; n < 20; ++n) {
        // Relies on f1 to f20 being consecutive in the enum; F(n+1) maps to 0xF704 + n.
        const auto key = static_cast<SpecialKey>(static_cast<int>(SpecialKey::f1) + n);
        EXPECT_EQ(hotkeys::presentableDescription(key), "F" + std::to_string(n + 1));
        EXPECT_EQ(hotkeys::keyEquivalent(key),
                  hotkeys::stringFromUnicodeScalar(0xF704 + static_cast<std::uint32_t>(n)));
    }
}

TEST(SpecialKeyTest, OnlyKeypadKeysLackAKeyEquivalent) {
    for (int i = 0; i <= static_cast<int>(SpecialKey::keypadPlus); ++i) {
        const auto key = static_cast<SpecialKey>(i);
        // Relies on keypad0 through keypadPlus being the last run of the enum.
        const bool keypad = i >= static_cast<int>(SpecialKey::keypad0);
        EXPECT_EQ(hotkeys::keyEquivalent(key).has_value(), !keypad) << i;
    }
}

TEST(SpecialKeyTest, SpaceShowsTheLocalizedText) {
    EXPECT_EQ(hotkeys::presentableDescription(SpecialKey::space), "空格");
    EXPECT_EQ(hotkeys::keyEquivalent(SpecialKey::space), " ");
}

TEST(LocalizedStringsTest, UnknownKeysReadAsThemselves) {
    EXPECT_EQ(hotkeys::localizedString("space_key"), "空格");
    // An unknown key comes back unchanged rather than empty.
    EXPECT_EQ(hotkeys::localizedString("no_such_key"), "no_such_key");
}

TEST(CapitalizationTest, UppercasesTheFirstLetterOfEachWord) {
    EXPECT_EQ(hotkeys::capitalized("a"), "A");
    EXPECT_EQ(hotkeys::capitalized("é"), "É");
    EXPECT_EQ(hotkeys::capitalized("ф"), "Ф");
    EXPECT_EQ(hotkeys::capitalized("space bar"), "Space Bar");
    // Letters after the first are lowercased, so "sPACE" becomes "Space".
    EXPECT_EQ(hotkeys::capitalized("sPACE"), "Space");
}

TEST(CapitalizationTest, LeavesCaselessTextAndBrokenBytesAlone) {
    EXPECT_EQ(hotkeys::capitalized("1"), "1");
    EXPECT_EQ(hotkeys::capitalized("´"), "´");
    EXPECT_EQ(hotkeys::capitalized("空格"), "空格");
    EXPECT_EQ(hotkeys::capitalized(""), "");
    // The literal is split so that the hex escape ends at \xff and does not swallow the "a"; the
    // invalid bytes on either side stay and only the "a" is capitalized.
    EXPECT_EQ(hotkeys::capitalized("\xff"
                                   "a\xc3"),
              "\xff"
              "A\xc3");
    // Overlong forms and surrogates are no text, even where they spell a letter.
    EXPECT_EQ(hotkeys::capitalized("\xc1\xa1"), "\xc1\xa1");
    // Overlong forms and surrogates stay byte for byte, in lowercasing as in capitalizing.
    EXPECT_EQ(hotkeys::lowercased("\xc1\x81\xed\xa0\x80"), "\xc1\x81\xed\xa0\x80");
}

}  // namespace
