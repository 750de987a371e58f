// GoogleTest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "Hotkeys/Shortcut.h"
#include "KeyboardServer.h"
#include "Platform/X11/X11KeyboardLayout.h"
#include "tests/support/ScratchHotkeysRegistry.h"

namespace tessivar::testing {
namespace {

using hotkeys::Shortcut;

// Modifier flag that Shortcut describes as "Alt+", as in the "Alt+Q" check in expectUs.
constexpr std::int64_t kOption = 2048;

class X11KeyboardLayoutTest : public KeyboardServerTest {
protected:
    void SetUp() override {
        KeyboardServerTest::SetUp();
        // Stops when the base class has skipped or failed, so no layout is built against a server
        // that is not there.
        if (IsSkipped() || HasFatalFailure()) return;
        layout_ = std::make_unique<platform::X11KeyboardLayout>(display().c_str());
        ASSERT_TRUE(layout_->isConnected());
        // The registry gets the layout, and the Shortcut descriptions checked in these tests
        // follow the active keymap.
        registry_.emplace(layout_.get());
    }
    void TearDown() override {
        // Dropped before the base class tears down, while the layout that the registry points at
        // still exists.
        registry_.reset();
        KeyboardServerTest::TearDown();
    }

    std::optional<std::string> character(std::uint16_t carbon) const { return layout_->character(carbon); }

    // Also run after switching back to "us", to show that no state from the earlier keymap
    // remains.
    void expectUs() const {
        EXPECT_EQ(character(18), "1");
        EXPECT_EQ(character(0), "a");
        EXPECT_EQ(character(12), "q");
        EXPECT_EQ(Shortcut(12, kOption).description(), "Alt+Q");
    }

    // Locks the keyboard to group `group`, as a layout switch would.
    void lockGroup(unsigned group) const {
        // A connection of its own, like another client switching the layout; XSync makes the
        // server apply the lock before the test reads the layout again.
        Display* connection = XOpenDisplay(display().c_str());
        ASSERT_NE(connection, nullptr);
        XkbLockGroup(connection, XkbUseCoreKbd, group);
        XSync(connection, False);
        XCloseDisplay(connection);
    }

    std::unique_ptr<platform::X11KeyboardLayout> layout_;
    std::optional<ScratchHotkeysRegistry> registry_;
};

TEST_F(X11KeyboardLayoutTest, UsKeymapTypesTheUsCharacters) {
    expectUs();
    EXPECT_EQ(character(33), "[");
    EXPECT_EQ(character(49), " ");
    EXPECT_EQ(Shortcut(18, kOption).description(), "Alt+1");
    EXPECT_EQ(Shortcut(23, kOption).description(), "Alt+5");
}

TEST_F(X11KeyboardLayoutTest, KeysThatTypeNoCharacterGiveNothing) {
    // Keys whose keysyms type no character, plus codes such as 200 and 65535 that map to no key.
    for (const std::uint16_t carbon : {36, 48, 53, 51, 56, 59, 123, 122, 63, 10, 200, 65535}) {
        EXPECT_FALSE(character(carbon)) << carbon;
    }
}

TEST_F(X11KeyboardLayoutTest, ALayoutSwitchShowsAtOnceAndSwitchingBackRestores) {
    setKeymap("fr");
    EXPECT_EQ(character(12), "a");
    EXPECT_EQ(Shortcut(12, 0).description(), "A");
    EXPECT_EQ(Shortcut(0, 0).description(), "Q");
    EXPECT_EQ(Shortcut(18, kOption).description(), "Alt+&");
    // The description upper-cases the character, while keyEquivalent gives the key's lower-case
    // "é".
    EXPECT_EQ(Shortcut(19, 0).description(), "É");
    EXPECT_EQ(Shortcut(19, 0).keyEquivalent(), "é");
    setKeymap("us");
    expectUs();
}

TEST_F(X11KeyboardLayoutTest, DeadKeysShowTheirAccent) {
    setKeymap("fr");
    // A dead key reports its accent rather than nothing.
    EXPECT_EQ(character(33), "^");
    setKeymap("de");
    EXPECT_EQ(character(24), "´");
    EXPECT_EQ(character(50), "^");
}

TEST_F(X11KeyboardLayoutTest, ANonLatinActiveGroupReadsThroughTheLatinGroup) {
    setKeymap("-layout ru,us");
    // The active group "ru" is not Latin, so key 12 reads "q" from the "us" group.
    EXPECT_EQ(character(12), "q");
    EXPECT_EQ(character(18), "1");
}

TEST_F(X11KeyboardLayoutTest, ALatinActiveGroupIsReadAsItIs) {
    setKeymap("-layout us,fr");
    EXPECT_EQ(character(12), "q");
    // Group 1 is the second layout listed, "fr", so key 12 now reads "a".
    lockGroup(1);
    EXPECT_EQ(character(12), "a");
    EXPECT_EQ(character(18), "&");
}

TEST_F(X11KeyboardLayoutTest, WithOnlyANonLatinGroupTheActiveGroupStillShows) {
    setKeymap("-layout ru");
    // No Latin group exists to fall back on, so the Cyrillic character of the active group is
    // given.
    EXPECT_EQ(character(12), "й");
    EXPECT_EQ(Shortcut(12, 0).description(), "Й");
    EXPECT_EQ(character(18), "1");
}

TEST(X11KeyboardLayoutWithoutServerTest, NoServerTypesNothing) {
    // Nothing listens on ":65000", so the layout stays unconnected and gives no character.
    platform::X11KeyboardLayout layout(":65000");
    EXPECT_FALSE(layout.isConnected());
    EXPECT_FALSE(layout.character(0));
}

}  // namespace
}  // namespace tessivar::testing
