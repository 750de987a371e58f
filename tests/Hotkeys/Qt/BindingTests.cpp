// Shortcuts shown on Qt actions and menu items: the key sequences they become,
// and menu items that follow a name's stored shortcut.
#include <gtest/gtest.h>
#include <QAction>

#include <thread>

#include "Hotkeys/Key.h"
#include "Hotkeys/Private/SymbolKeys.h"
#include "Hotkeys/Qt/MenuItemBinding.h"
#include "Hotkeys/Qt/Private/ShortcutKeySequence.h"
#include "RecorderFixture.h"

namespace hotkeys {
namespace {

using F = ModifierFlags;

// Fixture with two names: a, and b, which is the fixture's own name; the QAction item carries the
// title the menu shows.
struct BindingTest : testing::RecorderFixture {
    Name a{"jumpToScreen1"};
    Name b{name};
    QAction item{QStringLiteral("屏幕 1")};

    // Hands the binding the fixture's notification center and main queue, so refreshes wait until
    // the test drains the queue.
    MenuItemBinding::Services services() { return {notifications, queue}; }
    QKeySequence shown() const { return item.shortcut(); }
};

// A one-combination key sequence, the form every expected value below takes.
QKeySequence sequence(Qt::KeyboardModifiers modifiers, Qt::Key key) {
    return QKeySequence(QKeyCombination(modifiers, key));
}

// fromKeyEquivalent maps a key-equivalent character to a Qt key, and the flags to Qt modifiers:
// command becomes Meta and option becomes Alt.
TEST_F(BindingTest, KeyEquivalentsBecomeTheKeysQtKnowsThemBy) {
    struct Case {
        const char* equivalent;
        std::uint64_t flags;
        QKeySequence expected;
    };
    // Function has no Qt modifier, so "k" with function and control gives plain Ctrl+K; an empty
    // equivalent gives an empty sequence.
    const Case cases[] = {
        {"a", F::command, sequence(Qt::MetaModifier, Qt::Key_A)},
        {"1", F::option, sequence(Qt::AltModifier, Qt::Key_1)},
        {",", F::command | F::shift, sequence(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_Comma)},
        {"q", F::control | F::option | F::shift | F::command,
         sequence(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, Qt::Key_Q)},
        {"k", F::function | F::control, sequence(Qt::ControlModifier, Qt::Key_K)},
        {"↩", F::command, sequence(Qt::MetaModifier, Qt::Key_Return)},
        {"⌫", F::option, sequence(Qt::AltModifier, Qt::Key_Backspace)},
        {"⎋", F::control, sequence(Qt::ControlModifier, Qt::Key_Escape)},
        {" ", F::option, sequence(Qt::AltModifier, Qt::Key_Space)},
        {"←", F::option, sequence(Qt::AltModifier, Qt::Key_Left)},
        {"⇟", F::option, sequence(Qt::AltModifier, Qt::Key_PageDown)},
        {"?\u20DD", F::option, sequence(Qt::AltModifier, Qt::Key_Help)},
        {"\uF704", F::option, sequence(Qt::AltModifier, Qt::Key_F1)},
        {"\uF717", 0, sequence(Qt::NoModifier, Qt::Key_F20)},
        {"", F::command, QKeySequence()},
    };
    for (const auto& c : cases) {
        // Streams the equivalent so that a failing row is named.
        EXPECT_EQ(ShortcutKeySequence::fromKeyEquivalent(c.equivalent, F{c.flags}), c.expected) << c.equivalent;
    }
}

TEST_F(BindingTest, AShortcutShowsItsLayoutCharacterOrItsKeypadKey) {
    // Letters come from the layout and F-keys from their own table; keypad keys, which have no key
    // equivalent, become their face key plus Qt::KeypadModifier.
    EXPECT_EQ(ShortcutKeySequence::fromShortcut(Shortcut(Key::k, F{F::command | F::shift})),
              sequence(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_K));
    EXPECT_EQ(ShortcutKeySequence::fromShortcut(Shortcut(Key::f5, F{F::option})),
              sequence(Qt::AltModifier, Qt::Key_F5));
    EXPECT_EQ(ShortcutKeySequence::fromShortcut(Shortcut(Key::keypad5, F{F::option})),
              sequence(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_5));
    EXPECT_EQ(ShortcutKeySequence::fromShortcut(Shortcut(Key::keypadEnter, F{F::command})),
              sequence(Qt::MetaModifier | Qt::KeypadModifier, Qt::Key_Enter));
    // Clearing K's character leaves nothing to build a sequence from.
    layout.setCharacter(static_cast<std::uint16_t>(Key::k.rawValue), std::nullopt);
    EXPECT_TRUE(ShortcutKeySequence::fromShortcut(Shortcut(Key::k, F{F::command})).isEmpty())
        << "a key that types nothing on this layout has no key equivalent";
}

// The text a menu shows beside an item is the shortcut's description, which
// names every key and modifier as Qt's own key-sequence text does on Linux
// (Qt's "Meta" being the Super key), for every combination of the four
// modifiers Qt knows. The localized space key is the one name of its own.
TEST_F(BindingTest, AMenuShowsTheDescriptionWhichNamesKeysAsQtDoes) {
    // The keys to test: "1", "K" and every special key but space, whose localized name Qt's own
    // text does not use.
    std::vector<Key> named{Key::one, Key::k};
    for (const auto& [code, special] : specialKeyCodeMap()) {
        if (special != SpecialKey::space) named.push_back(Key{code});
    }
    // Bits 0 to 15 cover each subset of the four modifiers Qt knows; function is left out.
    for (std::uint64_t bits = 0; bits < 16; ++bits) {
        const F flags{(bits & 1 ? F::control : 0) | (bits & 2 ? F::option : 0) | (bits & 4 ? F::shift : 0) |
                      (bits & 8 ? F::command : 0)};
        for (const Key& key : named) {
            const Shortcut shortcut(key, flags);
            MenuItemBinding::setShortcut(&item, std::optional(shortcut));
            // Qt's native text, with Meta renamed to Super so that it compares with the
            // description.
            const QString qtText = item.shortcut().toString(QKeySequence::NativeText).replace("Meta", "Super");
            EXPECT_EQ(MenuItemBinding::shownShortcut(&item).toStdString(), qtText.toStdString()) << key.rawValue;
            EXPECT_EQ(MenuItemBinding::shownShortcut(&item).toStdString(), shortcut.description());
            EXPECT_EQ(MenuItemBinding::title(&item), QStringLiteral("屏幕 1"));
        }
    }
    // showKeyEquivalent takes an equivalent and flags directly; "⇟" shows as PgDown.
    MenuItemBinding::showKeyEquivalent(&item, "q", F{F::command});
    EXPECT_EQ(MenuItemBinding::shownShortcut(&item), QStringLiteral("Super+Q"));
    MenuItemBinding::showKeyEquivalent(&item, "⇟", F{F::option | F::shift});
    EXPECT_EQ(MenuItemBinding::shownShortcut(&item), QStringLiteral("Alt+Shift+PgDown"));
    MenuItemBinding::setShortcut(&item, std::optional(Shortcut(Key::space, F{F::control})));
    EXPECT_EQ(item.text(), QStringLiteral("屏幕 1\tCtrl+空格"));
    MenuItemBinding::setShortcut(&item, std::optional<Shortcut>());
    EXPECT_EQ(item.text(), QStringLiteral("屏幕 1")) << "no shortcut, no text beside the title";
}

TEST_F(BindingTest, AShortcutIsShownOnlyTheItemDoesNotActOnIt) {
    MenuItemBinding::setShortcut(&item, std::optional(Shortcut(Key::one, F{F::option})));
    EXPECT_EQ(shown(), sequence(Qt::AltModifier, Qt::Key_1));
    // The context is Qt::WidgetShortcut rather than QAction's default window-wide context.
    EXPECT_EQ(item.shortcutContext(), Qt::WidgetShortcut);
    MenuItemBinding::setShortcut(&item, std::optional<Shortcut>());
    EXPECT_TRUE(shown().isEmpty());
}

// The refresh comes one main-queue turn after the change and reads the value then.
TEST_F(BindingTest, ABoundItemFollowsItsNameOneTurnAfterEachChange) {
    // Binding by name reads the stored shortcut at once; with nothing stored, nothing is shown.
    MenuItemBinding::setShortcut(&item, std::optional(a), services());
    EXPECT_TRUE(shown().isEmpty()) << "nothing stored, nothing shown";

    registry.setShortcut(Shortcut(Key::k, F{F::command}), a);
    // A change queues a refresh; nothing shows until the queue is drained.
    EXPECT_TRUE(shown().isEmpty()) << "not before the next turn";
    queue.drain();
    EXPECT_EQ(shown(), sequence(Qt::MetaModifier, Qt::Key_K));

    registry.setShortcut(Shortcut(Key::j, F{F::command}), a);
    registry.setShortcut(Shortcut(Key::l, F{F::option}), a);
    queue.drain();
    // Two changes before one drain end on the later value, since each refresh reads the store when
    // it runs.
    EXPECT_EQ(shown(), sequence(Qt::AltModifier, Qt::Key_L)) << "every refresh shows what is stored when it runs";

    registry.setShortcut(Shortcut(Key::m, F{F::command}), b);
    queue.drain();
    EXPECT_EQ(shown(), sequence(Qt::AltModifier, Qt::Key_L)) << "another name's change leaves the item alone";

    // Removing the stored shortcut clears the item on the next turn.
    registry.setShortcut(std::nullopt, a);
    queue.drain();
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(BindingTest, RebindingOrUnbindingEndsTheOldNamesUpdates) {
    registry.setShortcut(Shortcut(Key::one, F{F::option}), a);
    registry.setShortcut(Shortcut(Key::two, F{F::option}), b);
    MenuItemBinding::setShortcut(&item, std::optional(a), services());
    // Binding shows the stored value at once, without a drain.
    EXPECT_EQ(shown(), sequence(Qt::AltModifier, Qt::Key_1)) << "shown at once when bound";

    registry.setShortcut(Shortcut(Key::k, F{F::command}), a);  // its refresh is still queued...
    // Rebinding replaces the old binding: of() gives the new one and the item keeps a single
    // MenuItemBinding child.
    MenuItemBinding::setShortcut(&item, std::optional(b), services());
    ASSERT_NE(MenuItemBinding::of(&item), nullptr);
    EXPECT_EQ(MenuItemBinding::of(&item)->name().rawValue, "jumpToScreen2");
    EXPECT_EQ(item.findChildren<MenuItemBinding*>().size(), 1);
    // The stale refresh queued for a finds the item bound to b and leaves it alone.
    queue.drain();  // ...and does nothing once the item is bound to b
    EXPECT_EQ(shown(), sequence(Qt::AltModifier, Qt::Key_2));
    registry.setShortcut(Shortcut(Key::j, F{F::command}), a);
    queue.drain();
    EXPECT_EQ(shown(), sequence(Qt::AltModifier, Qt::Key_2));

    // Unbinding clears the shortcut and removes the binding, so later changes to b show nothing.
    MenuItemBinding::setShortcut(&item, std::optional<Name>(), services());
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(MenuItemBinding::of(&item), nullptr);
    registry.setShortcut(Shortcut(Key::three, F{F::option}), b);
    queue.drain();
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(BindingTest, ARefreshQueuedForAnItemThatIsGoneDoesNothing) {
    // Allocated with new so it can be deleted while its refresh is still queued.
    auto* doomed = new QAction;
    MenuItemBinding::setShortcut(doomed, std::optional(a), services());
    registry.setShortcut(Shortcut(Key::k, F{F::command}), a);
    delete doomed;
    EXPECT_EQ(queue.pendingCount(), 1u);
    // Draining must run the orphaned refresh without touching the deleted item.
    queue.drain();
    registry.setShortcut(Shortcut(Key::j, F{F::command}), a);
    // A later change queues nothing, so the observer no longer exists.
    EXPECT_EQ(queue.pendingCount(), 0u) << "the observer went with the item";
}

// A change announced on another thread is still shown from the main queue.
TEST_F(BindingTest, AChangePostedOnAnotherThreadIsShownFromTheMainQueue) {
    MenuItemBinding::setShortcut(&item, std::optional(a), services());
    // The value is written straight to the defaults, then announced from another thread; join()
    // ensures the post is done before the checks.
    defaults.set(a.userDefaultsKey(), Shortcut(Key::k, F{F::command}).encoded());
    std::thread([this] { notifications.post(kShortcutByNameDidChange, {{"name", a.toJSON()}}); }).join();
    EXPECT_TRUE(shown().isEmpty());
    // The refresh was queued on the main queue, so it shows only after the drain.
    queue.drain();
    EXPECT_EQ(shown(), sequence(Qt::MetaModifier, Qt::Key_K));
}

}  // namespace
}  // namespace hotkeys
