/*
 * Pins down how ModifierFlags converts its five modifiers (control, option, shift, command,
 * function) to and from a Carbon-style bit mask, and how it names them. Names always come out in
 * one fixed order, Super, Ctrl, Alt, Shift, Fn, whatever order the bits were combined in. Caps
 * lock and numeric pad carry neither a mask bit nor a name, so a round trip through carbon() and
 * fromCarbon() keeps the text of each of the 32 combinations. Also checks the UTF-8 encoding of
 * single Unicode scalars.
 */
#include <gtest/gtest.h>

#include "Hotkeys/ModifierFlags.h"

namespace {

using hotkeys::ModifierFlags;

TEST(ModifierFlagsTest, AllFiveModifiersConvertToCarbonAndShowInFixedOrder) {
    const ModifierFlags all{ModifierFlags::command | ModifierFlags::function | ModifierFlags::shift |
                            ModifierFlags::option | ModifierFlags::control};
    // 0x21B00 is the OR of the single bits the tests here pin: function 0x20000, control 0x1000,
    // option 0x800, shift 0x200 and command 0x100.
    EXPECT_EQ(all.carbon(), 0x21B00);
    // The flags were ORed command first, yet Super leads and Fn comes last, so the order comes
    // from the class and not from the caller.
    EXPECT_EQ(all.presentableDescription(), "Super+Ctrl+Alt+Shift+Fn");
}

TEST(ModifierFlagsTest, CapsLockAndNumericPadHaveNoCarbonBitAndNoName) {
    const ModifierFlags capsLock{ModifierFlags::capsLock};
    EXPECT_EQ(capsLock.carbon(), 0);
    // With no named modifier the description is empty.
    EXPECT_EQ(capsLock.presentableDescription(), "");
    // Numeric pad adds nothing, so only shift's 0x200 is left.
    EXPECT_EQ(ModifierFlags{ModifierFlags::numericPad | ModifierFlags::shift}.carbon(), 0x200);
}

// Every combination of the five, named as a PC keyboard names the keys and
// joined as Linux menus join them, in one order whatever order they were given in.
TEST(ModifierFlagsTest, EveryCombinationIsNamedWithTheKeysNames) {
    // One letter per modifier keeps the table below readable; W is command, shown as Super.
    constexpr std::uint64_t C = ModifierFlags::control, A = ModifierFlags::option, S = ModifierFlags::shift,
                            W = ModifierFlags::command, F = ModifierFlags::function;
    // Each row pairs a flag set with the full text for the key "1"; with no flags the key text
    // stands alone.
    const struct {
        std::uint64_t flags;
        const char* shown;
    } cases[] = {
        {0, "1"},
        {C, "Ctrl+1"},
        {A, "Alt+1"},
        {S, "Shift+1"},
        {W, "Super+1"},
        {F, "Fn+1"},
        {C | A, "Ctrl+Alt+1"},
        {C | S, "Ctrl+Shift+1"},
        {C | W, "Super+Ctrl+1"},
        {C | F, "Ctrl+Fn+1"},
        {A | S, "Alt+Shift+1"},
        {A | W, "Super+Alt+1"},
        {A | F, "Alt+Fn+1"},
        {S | W, "Super+Shift+1"},
        {S | F, "Shift+Fn+1"},
        {W | F, "Super+Fn+1"},
        {C | A | S, "Ctrl+Alt+Shift+1"},
        {C | A | W, "Super+Ctrl+Alt+1"},
        {C | A | F, "Ctrl+Alt+Fn+1"},
        {C | S | W, "Super+Ctrl+Shift+1"},
        {C | S | F, "Ctrl+Shift+Fn+1"},
        {C | W | F, "Super+Ctrl+Fn+1"},
        {A | S | W, "Super+Alt+Shift+1"},
        {A | S | F, "Alt+Shift+Fn+1"},
        {A | W | F, "Super+Alt+Fn+1"},
        {S | W | F, "Super+Shift+Fn+1"},
        {C | A | S | W, "Super+Ctrl+Alt+Shift+1"},
        {C | A | S | F, "Ctrl+Alt+Shift+Fn+1"},
        {C | A | W | F, "Super+Ctrl+Alt+Fn+1"},
        {C | S | W | F, "Super+Ctrl+Shift+Fn+1"},
        {A | S | W | F, "Super+Alt+Shift+Fn+1"},
        {C | A | S | W | F, "Super+Ctrl+Alt+Shift+Fn+1"},
        {ModifierFlags::capsLock | ModifierFlags::numericPad | A, "Alt+1"},
    };
    for (const auto& c : cases) {
        // The hex flags are streamed so that a failing row can be told apart from the others.
        EXPECT_EQ(ModifierFlags{c.flags}.describe("1"), c.shown) << std::hex << c.flags;
        // The same text must survive a trip through the stored mask, which holds because caps lock
        // and numeric pad, lost on the way, were never named.
        EXPECT_EQ(ModifierFlags::fromCarbon(ModifierFlags{c.flags}.carbon()).describe("1"), c.shown)
            << "through the stored mask, " << std::hex << c.flags;
    }
}

TEST(ModifierFlagsTest, CarbonMaskConvertsBackOverTheSameFiveBits) {
    // 0x400 is none of the five bits, so it converts to empty flags.
    EXPECT_EQ(ModifierFlags::fromCarbon(0x400), ModifierFlags{});
    EXPECT_EQ(ModifierFlags::fromCarbon(0x20000), ModifierFlags{ModifierFlags::function});
    EXPECT_EQ(ModifierFlags::fromCarbon(0x1000 | 0x100),
              ModifierFlags{ModifierFlags::control | ModifierFlags::command});
    // reducedCarbonModifiers keeps just the five bits: the extra 0x400, 0x4000 and 0x80 are
    // dropped, leaving 0x21B00.
    EXPECT_EQ(hotkeys::reducedCarbonModifiers(0x21B00 | 0x400 | 0x4000 | 0x80), 0x21B00);
}

TEST(UnicodeScalarTest, EncodesScalarsAsUtf8) {
    EXPECT_EQ(hotkeys::stringFromUnicodeScalar(0xF704), "\uF704");
    EXPECT_EQ(hotkeys::stringFromUnicodeScalar('A'), "A");
    EXPECT_EQ(hotkeys::stringFromUnicodeScalar(0xE9), "é");
    EXPECT_EQ(hotkeys::stringFromUnicodeScalar(0x1F310), "🌐");
    // 0x10FFFF is the highest scalar, so it must still encode.
    EXPECT_EQ(hotkeys::stringFromUnicodeScalar(0x10FFFF), "\U0010FFFF");
}

TEST(UnicodeScalarTest, RejectsSurrogatesAndValuesPastUnicode) {
    // 0xD800 and 0xDFFF are the two ends of the surrogate range, and 0x110000 is one past the
    // highest scalar; each yields no string.
    EXPECT_FALSE(hotkeys::stringFromUnicodeScalar(0xD800));
    EXPECT_FALSE(hotkeys::stringFromUnicodeScalar(0xDFFF));
    EXPECT_FALSE(hotkeys::stringFromUnicodeScalar(0x110000));
}

}  // namespace
