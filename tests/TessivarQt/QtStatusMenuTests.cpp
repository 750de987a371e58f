/*
 * Checks the Qt status menu built from a two-display StatusMenuModel: its entries, their shortcuts
 * and shown texts, how a chosen entry is dispatched, the tracking notices it posts and its tray
 * icon. QtStatusMenu calls the model factory it was given on each rebuild(), so a test changes
 * firstShortcut and then rebuilds to see the new shortcuts. A chosen entry reaches the handler set
 * by setActionHandler as a MenuAction and a tag. Opening and closing the menu post to the
 * fixture's NotificationCenter. The tray icon outlives each rebuild and is pointed at the new
 * menu.
 */
#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "Hotkeys/Qt/MenuItemBinding.h"
#include "PictureExtent.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/HotKeys/MenuKeyMonitor.h"
#include "Platform/Testing/FakeDesktop.h"
#include "Tessivar/StatusMenu/QtStatusMenu.h"

using tessivar::MenuAction;
using tessivar::StatusMenuModel;

namespace {

// Builds the model for two side-by-side 1920 x 1080 displays; only the first display (index 0)
// gets a shortcut, and only if `first` holds one.
StatusMenuModel twoDisplays(std::optional<hotkeys::Shortcut> first) {
    const std::vector<platform::Screen> screens{platform::makeScreen(1, "Color LCD", {{0, 0}, {1920, 1080}}),
                                                platform::makeScreen(2, "DELL", {{1920, 0}, {1920, 1080}})};
    // The lambda copies `first`, so the model sees the value as it was when twoDisplays was
    // called.
    return StatusMenuModel::build(screens, [first](std::size_t index) { return index == 0 ? first : std::nullopt; });
}

// Drops separators so that a test can index the real entries by position: 0 is the jump to the
// next screen, 1 and 2 are the two displays.
std::vector<QAction*> entries(QMenu* menu) {
    std::vector<QAction*> result;
    for (auto* action : menu->actions()) {
        if (!action->isSeparator()) result.push_back(action);
    }
    return result;
}

// The shortcut text the menu shows beside an entry's title.
std::string shown(const QAction* item) { return hotkeys::MenuItemBinding::shownShortcut(item).toStdString(); }

// Members are built in declaration order, so notifications and firstShortcut exist before the menu
// that takes them.
struct QtStatusMenuTest : ::testing::Test {
    platform::NotificationCenter notifications;
    // Alt+1 for the first display by default; tests reset or replace it before a rebuild.
    std::optional<hotkeys::Shortcut> firstShortcut{
        hotkeys::Shortcut(hotkeys::Key::one, {hotkeys::ModifierFlags::option})};
    // The factory reads firstShortcut at each rebuild, not at construction.
    tessivar::QtStatusMenu menu{notifications, [this] { return twoDisplays(firstShortcut); }};
};

// A rebuild is needed before menu() returns anything worth checking.
TEST_F(QtStatusMenuTest, RendersTheModelWithShortcutsAndDispatchesActions) {
    std::vector<std::pair<MenuAction, int>> chosen;
    menu.setActionHandler([&](MenuAction action, int tag) { chosen.emplace_back(action, tag); });
    menu.rebuild();
    ASSERT_NE(menu.menu(), nullptr);

    // Six entries once separators are dropped.
    const auto items = entries(menu.menu());
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0]->text().toStdString(), "瞬间移动到下一屏幕");
    EXPECT_EQ(hotkeys::MenuItemBinding::title(items[1]).toStdString(), "屏幕 1: Color LCD");
    // The shown shortcut uses the Qt names of the modifiers: Option becomes Alt.
    EXPECT_EQ(shown(items[1]), "Alt+1");
    EXPECT_EQ(shown(items[2]), "");
    EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::AltModifier | Qt::Key_1));
    // The second display has no shortcut, so its action has an empty key sequence and shows no
    // text.
    EXPECT_TRUE(items[2]->shortcut().isEmpty());
    EXPECT_EQ(items[4]->shortcut(), QKeySequence(Qt::MetaModifier | Qt::Key_Comma));
    EXPECT_EQ(items[5]->shortcut(), QKeySequence(Qt::MetaModifier | Qt::Key_Q));
    // As the menu draws them: the key with the window logo is Super on Linux.
    EXPECT_EQ(shown(items[4]), "Super+,");
    EXPECT_EQ(shown(items[5]), "Super+Q");

    // trigger() runs the handler at once, so `chosen` can be checked straight after.
    items[2]->trigger();
    items[5]->trigger();
    // The second display's entry carries tag 1, its zero-based index; quitting carries tag 0.
    EXPECT_EQ(chosen, (std::vector<std::pair<MenuAction, int>>{{MenuAction::jumpToSpecificScreen, 1},
                                                               {MenuAction::quitApp, 0}}));
}

// Where the desktop has no icon theme (the test's has none) every entry shows
// its symbol drawn, as large as a menu's symbols are.
TEST_F(QtStatusMenuTest, EveryEntryShowsItsSymbolWithoutAnIconTheme) {
    // A precondition rather than a check of the menu: with a theme installed the themed icons
    // would be measured instead of the drawn symbols.
    ASSERT_TRUE(QIcon::fromTheme(QStringLiteral("application-exit")).isNull()) << "an icon theme is installed";
    menu.rebuild();
    for (QAction* item : entries(menu.menu())) {
        // Each icon is asked for at 16 pixels, and the drawn part must span at least 11 pixels in
        // its larger dimension.
        const QSizeF drawn = tessivar::testing::drawnExtent(item->icon().pixmap(16));
        EXPECT_GE(std::max(drawn.width(), drawn.height()), 11) << item->text().toStdString();
    }
}

// Each rebuild makes a new QMenu, so old key equivalents cannot linger on the old actions.
TEST_F(QtStatusMenuTest, RebuildReplacesTheMenuSoKeyEquivalentsFollowTheShortcuts) {
    menu.rebuild();
    QMenu* before = menu.menu();
    // With the shortcut gone, the rebuilt entry has no key sequence but keeps its title.
    firstShortcut.reset();
    menu.rebuild();
    EXPECT_NE(menu.menu(), before);
    EXPECT_TRUE(entries(menu.menu())[1]->shortcut().isEmpty());
    EXPECT_EQ(entries(menu.menu())[1]->text().toStdString(), "屏幕 1: Color LCD");
}

// Each display's entry shows its shortcut's own key, as the menu draws it: a
// function key is not shortened to its last digit, and a keypad key reads
// apart from the main one.
TEST_F(QtStatusMenuTest, ShowsEachShortcutsOwnKey) {
    using hotkeys::Key;
    using hotkeys::ModifierFlags;
    // Each case pairs a key and its modifier flags with the text the menu should show beside the
    // first display.
    const struct {
        Key key;
        std::uint64_t modifiers;
        const char* shown;
    } cases[] = {
        {Key::f2, ModifierFlags::control, "Ctrl+F2"},
        {Key::f5, ModifierFlags::control | ModifierFlags::shift, "Ctrl+Shift+F5"},
        {Key::f12, ModifierFlags::option, "Alt+F12"},
        {Key::f20, ModifierFlags::option, "Alt+F20"},
        {Key::rightArrow, ModifierFlags::command, "Super+Right"},
        {Key::tab, ModifierFlags::option, "Alt+Tab"},
        {Key::one, ModifierFlags::option, "Alt+1"},
        {Key::keypad1, ModifierFlags::option, "Alt+Num+1"},
        {Key::keypad1, ModifierFlags::command, "Super+Num+1"},
        {Key::keypadEnter, ModifierFlags::control, "Ctrl+Num+Enter"},
    };
    // One rebuild per case, because the factory reads firstShortcut only on a rebuild.
    for (const auto& c : cases) {
        firstShortcut = hotkeys::Shortcut(c.key, ModifierFlags{c.modifiers});
        menu.rebuild();
        EXPECT_EQ(shown(entries(menu.menu())[1]), c.shown);
    }
}

// Each observer records the name of the notice it receives, so `seen` shows both which notices
// came and in what order.
TEST_F(QtStatusMenuTest, OpeningAndClosingTheMenuIsAnnounced) {
    std::vector<std::string> seen;
    auto began = notifications.addObserver(platform::kMenuDidBeginTrackingNotification, nullptr,
                                           [&](const platform::Notification& n) { seen.push_back(n.name); });
    auto ended = notifications.addObserver(platform::kMenuDidEndTrackingNotification, nullptr,
                                           [&](const platform::Notification& n) { seen.push_back(n.name); });
    menu.rebuild();
    // popup() and hide() are each expected to post their notice synchronously, without an event
    // loop running.
    menu.menu()->popup(QPoint(100, 100));
    menu.menu()->hide();
    EXPECT_EQ(seen, (std::vector<std::string>{platform::kMenuDidBeginTrackingNotification,
                                              platform::kMenuDidEndTrackingNotification}));
}

// Only a Trigger activation, a plain click, opens the menu; a middle click leaves it closed.
TEST_F(QtStatusMenuTest, ALeftClickOnTheTrayItemOpensTheMenu) {
    menu.rebuild();
    ASSERT_NE(menu.trayIcon(), nullptr);
    ASSERT_FALSE(menu.menu()->isVisible());

    // The signal is emitted directly, as the tray would emit it on a click.
    emit menu.trayIcon()->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(menu.menu()->isVisible());
    emit menu.trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(menu.menu()->isVisible());
    menu.menu()->hide();

    // A rebuild keeps the item in the tray: a click on it while the menu is being
    // replaced is not lost, and the click opens the new menu.
    const auto* item = menu.trayIcon();
    // After a rebuild the same tray icon stays, its context menu is the new menu, and a click
    // opens that new menu.
    menu.rebuild();
    EXPECT_EQ(menu.trayIcon(), item);
    EXPECT_EQ(menu.trayIcon()->contextMenu(), menu.menu());
    emit menu.trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(menu.menu()->isVisible());
    menu.menu()->hide();
}

}  // namespace
