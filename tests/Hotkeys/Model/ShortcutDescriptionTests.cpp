/*
 * Checks the text Shortcut::description() builds and the key equivalent Shortcut offers, against a
 * LayoutFixture whose layout each test can reprogram per key code. Ordinary keys are read through
 * the layout and capitalized, special keys such as arrows, function keys, Esc and the keypad show
 * their own names without consulting the layout, and a key that types nothing shows U+FFFD. Key
 * codes outside 0 to 65535 get U+FFFD without the layout ever being asked, which
 * requestedKeyCodes() records.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Hotkeys/Key.h"
#include "Hotkeys/Shortcut.h"
#include "LayoutFixture.h"

namespace {

using hotkeys::Key;
using hotkeys::ModifierFlags;
using hotkeys::Shortcut;

// Raw Carbon modifier bits for the integer constructor; together with function's 0x20000 they make
// the 0x21B00 mask of the ModifierFlags tests.
constexpr std::int64_t kOption = 2048;
constexpr std::int64_t kCommand = 256;
constexpr std::int64_t kControl = 4096;
constexpr std::int64_t kShift = 512;

// The fixture provides `layout`, whose per-code characters tests override and whose requested
// codes they inspect.
class ShortcutDescriptionTest : public tessivar::testing::LayoutFixture {};

TEST_F(ShortcutDescriptionTest, DigitKeysWithOptionReadAsTheirDigits) {
    // Codes 18 and 23 are read through the fixture's layout, not through a fixed table.
    EXPECT_EQ(Shortcut(18, kOption).description(), "Alt+1");
    EXPECT_EQ(Shortcut(23, kOption).description(), "Alt+5");
    EXPECT_EQ(Shortcut(Key::eight, ModifierFlags{ModifierFlags::option}).description(), "Alt+8");
}

TEST_F(ShortcutDescriptionTest, LettersAreCapitalizedAfterTheModifiersInFixedOrder) {
    // Shift is given first here, yet Super leads the text.
    EXPECT_EQ(Shortcut(0, kShift | kCommand).description(), "Super+Shift+A");
    EXPECT_EQ(Shortcut(12, kCommand | kControl).description(), "Super+Ctrl+Q");
}

TEST_F(ShortcutDescriptionTest, TheKeyReadsAsWhatTheLayoutTypesNotAsItsName) {
    // Code 12 is Key::q, but the layout now types "a", so the text follows the layout and
    // capitalizes it to "A".
    layout.setCharacter(12, "a");
    EXPECT_EQ(Shortcut(Key::q, ModifierFlags{}).description(), "A");
    layout.setCharacter(19, "é");
    // A two-byte letter is capitalized as well: "é" shows as "É".
    EXPECT_EQ(Shortcut(19, kOption).description(), "Alt+É");
}

TEST_F(ShortcutDescriptionTest, SpecialKeysShowTheirNames) {
    // The function bit is passed with command, yet the expected text has no Fn.
    const auto commandRight =
        Shortcut::fromKeyEvent(true, 124, ModifierFlags{ModifierFlags::command | ModifierFlags::function});
    ASSERT_TRUE(commandRight);
    EXPECT_EQ(commandRight->description(), "Super+Right");
    EXPECT_EQ(Shortcut(Key::f5, ModifierFlags{}).description(), "F5");
    EXPECT_EQ(Shortcut(Key::escape, ModifierFlags{}).description(), "Esc");
    EXPECT_EQ(Shortcut(Key::help, ModifierFlags{}).description(), "Help");
}

TEST_F(ShortcutDescriptionTest, SpaceReadsAsTheLocalizedSpaceText) {
    // Space shows the localized space text, with or without modifiers.
    EXPECT_EQ(Shortcut(49, kControl).description(), "Ctrl+空格");
    EXPECT_EQ(Shortcut(49, 0).description(), "空格");
}

// Every keypad key reads as "Num+" and its own face, with or without modifiers
// (the modifiers' text is another test's), and none has a key equivalent.
TEST_F(ShortcutDescriptionTest, EveryKeypadKeyReadsAsItsOwnFaceAndHasNoKeyEquivalent) {
    // All 18 keypad keys; "Num++" is the plus key, whose face is itself a plus sign.
    const std::pair<Key, const char*> keypad[] = {
        {Key::keypad0, "Num+0"},      {Key::keypad1, "Num+1"},         {Key::keypad2, "Num+2"},
        {Key::keypad3, "Num+3"},      {Key::keypad4, "Num+4"},         {Key::keypad5, "Num+5"},
        {Key::keypad6, "Num+6"},      {Key::keypad7, "Num+7"},         {Key::keypad8, "Num+8"},
        {Key::keypad9, "Num+9"},      {Key::keypadClear, "Num+Clear"}, {Key::keypadDecimal, "Num+."},
        {Key::keypadDivide, "Num+/"}, {Key::keypadEnter, "Num+Enter"}, {Key::keypadEquals, "Num+="},
        {Key::keypadMinus, "Num+-"},  {Key::keypadMultiply, "Num+*"},  {Key::keypadPlus, "Num++"},
    };
    for (const auto& [key, face] : keypad) {
        // Labels any failure with the face of the key being checked.
        SCOPED_TRACE(face);
        EXPECT_EQ(Shortcut(key, ModifierFlags{}).description(), face);
        const Shortcut withAlt(key, ModifierFlags{ModifierFlags::option});
        const std::string shown = withAlt.description();
        const std::string own(face);
        EXPECT_EQ(shown, "Alt+" + own);
        // Keypad keys never get a key equivalent, even with a modifier.
        EXPECT_FALSE(withAlt.keyEquivalent());
    }
}

TEST_F(ShortcutDescriptionTest, AKeyWithoutACharacterShowsTheReplacementCharacter) {
    layout.setCharacter(18, std::nullopt);
    EXPECT_EQ(Shortcut(18, kOption).description(), "Alt+\uFFFD");
    EXPECT_FALSE(Shortcut(18, kOption).keyEquivalent());
    layout.setCharacter(18, "");
    EXPECT_EQ(Shortcut(18, 0).description(), "\uFFFD");
}

TEST_F(ShortcutDescriptionTest, NoLayoutShowsTheReplacementCharacterButKeepsSpecialKeys) {
    // With no layout at all, letters fall back to U+FFFD and keyToCharacter() gives nothing, while
    // special keys keep their names.
    useNoLayout();
    EXPECT_EQ(Shortcut(0, kCommand).description(), "Super+\uFFFD");
    EXPECT_FALSE(Shortcut(0, kCommand).keyToCharacter());
    EXPECT_EQ(Shortcut(Key::rightArrow, ModifierFlags{}).description(), "Right");
}

TEST_F(ShortcutDescriptionTest, KeyEquivalentIsTheUncapitalizedCharacterOrTheSpecialKeysOwn) {
    // The key equivalent keeps the layout's lowercase "a" where the description shows "A".
    EXPECT_EQ(Shortcut(0, kCommand).keyEquivalent(), "a");
    EXPECT_EQ(Shortcut(Key::space, ModifierFlags{}).keyEquivalent(), " ");
    EXPECT_EQ(Shortcut(Key::f1, ModifierFlags{}).keyEquivalent(), "\uF704");
    // F1 to F20 run from 0xF704 to 0xF717, 19 apart.
    EXPECT_EQ(Shortcut(Key::f20, ModifierFlags{}).keyEquivalent(), "\uF717");
    EXPECT_EQ(Shortcut(Key::return_, ModifierFlags{}).keyEquivalent(), "↩");
}

TEST_F(ShortcutDescriptionTest, SpecialKeysAreNeverTranslatedThroughTheLayout) {
    // Description is called only for its side effect; an empty requestedKeyCodes() proves neither
    // space nor tab asked the layout.
    EXPECT_FALSE(Shortcut(Key::space, ModifierFlags{}).keyToCharacter());
    (void)Shortcut(Key::tab, ModifierFlags{}).description();
    EXPECT_TRUE(layout.requestedKeyCodes().empty());
}

TEST_F(ShortcutDescriptionTest, KeyCodesOutsideSixteenBitsNeverReachTheLayout) {
    // 65536 + 12 would read as key 12 once narrowed to the layout's 16 bits.
    for (const std::int64_t code : {std::int64_t{65536 + 12}, std::int64_t{-1}, std::int64_t{1} << 40}) {
        // 65548, -1 and 2^40 all lie outside 16 bits; each shows U+FFFD and has no key equivalent.
        const Shortcut shortcut(code, kOption);
        EXPECT_EQ(shortcut.description(), "Alt+\uFFFD") << code;
        EXPECT_FALSE(shortcut.keyEquivalent()) << code;
    }
    EXPECT_TRUE(layout.requestedKeyCodes().empty());
    // 65535 is the highest code in range, so it does reach the layout, and it is the only code
    // recorded.
    EXPECT_EQ(Shortcut(65535, 0).description(), "\uFFFD");
    EXPECT_EQ(layout.requestedKeyCodes(), std::vector<std::uint16_t>{65535});
}

}  // namespace
