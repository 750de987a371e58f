/*
 * Gives each settings-window test one SettingsWindowController, made on the first call of
 * controller() from an environment wired to the fixture's fakes, a defaults file in a temporary
 * directory, a manual main queue and a captured log. A test may change the fakes, the defaults or
 * workArea before that first call; workArea in particular becomes a pointer only then. view(),
 * pane<T>() and clickSidebar() reach into the controller's view, and showWindow() shows it and
 * waits until the window is exposed. Each member is declared after those it refers to, and made,
 * declared last, is destroyed before the fakes it uses.
 */
#pragma once
// A settings window over fakes of the desktop, the login item and the shortcut
// package, on whatever screens the test program's offscreen platform has.
#include <gtest/gtest.h>
#include <QListWidget>
#include <QTest>

#include <optional>
#include <vector>

#include "Hotkeys/SystemShortcuts.h"
#include "HotkeysTestEnvironment.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Testing/FakeDesktop.h"
#include "Platform/Testing/FakeLoginItem.h"
#include "Platform/Testing/FakeNativeKeyTranslator.h"
#include "Platform/Testing/FakeWorkArea.h"
#include "Platform/Testing/LogCapture.h"
#include "Tessivar/ScreenJumpNames.h"
#include "Tessivar/Settings/Private/SettingsView.h"
#include "Tessivar/Settings/SettingsWindowController.h"

namespace tessivar::testing {

// Made on first use; the fakes give two displays and the Chinese shortcut texts.
struct SettingsWindowFixture : ::testing::Test {
    // The shortcuts stored under the screen-jump names are reset both on entry and on exit, so no
    // test inherits or leaves behind a shortcut.
    SettingsWindowFixture() {
        hotkeys::reset(names);
        // Two displays: a 1512 x 982 one at the origin and a 2560 x 1440 one to its right.
        desktop.screenList = {platform::makeScreen(1, "Color LCD", {{0, 0}, {1512, 982}}),
                              platform::makeScreen(2, "DELL U2720Q", {{1512, 0}, {2560, 1440}})};
    }
    ~SettingsWindowFixture() override { hotkeys::reset(names); }

    // Hands the controller the fixture's own objects; the menu lambda returns `menu` as it is
    // whenever it is called.
    tessivar::SettingsEnvironment environment() {
        tessivar::SettingsEnvironment shared{
            defaults,
            shortcuts.hotkeys().notifications,
            queue,
            desktop,
            login,
            bundle,
            {shortcuts.hotkeys().notifications, keys, [this] { return menu; }, &systemShortcuts, {}},
            names};
        // With no work area set, the controller gets a null pointer.
        shared.workArea = workArea ? &*workArea : nullptr;
        return shared;
    }
    tessivar::SettingsWindowController& controller() {
        // Made once; later calls return the same controller, so a closed and reopened window can
        // be compared.
        if (!made) made.emplace(environment());
        return *made;
    }
    tessivar::SettingsView& view() { return *controller().view(); }
    template <typename Pane>
    Pane* pane() {
        // qobject_cast yields null when the shown pane is of another type, which the tests use to
        // ask which pane is shown.
        return qobject_cast<Pane*>(view().pane());
    }
    void clickSidebar(SettingsPane pane, Qt::KeyboardModifiers modifiers = {}) {
        QListWidget* sidebar = view().sidebar();
        // The sidebar row is the pane's enum value, so the enum's order must match the rows'
        // order.
        const QRect row = sidebar->visualItemRect(sidebar->item(static_cast<int>(pane)));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, modifiers, row.center());
    }
    void showWindow() {
        controller().show();
        // Waits for the offscreen platform to expose the window, so that its geometry and painting
        // are real before the test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller().settingsWindow()));
    }

    // The hotkeys environment is one shared instance, while each fixture owns its own registry,
    // whose service the system shortcuts are built on.
    struct Shortcuts {
        HotkeysTestEnvironment& hotkeys() const { return HotkeysTestEnvironment::instance(); }
        HotkeysTestEnvironment::OwnRegistry registry;
    } shortcuts;
    const std::vector<hotkeys::Name>& names = tessivar::screenJumpNames();
    platform::TemporaryDirectory directory;
    // Stored as a JSON file in the temporary directory, so a test may also rewrite the file
    // directly.
    platform::UserDefaults defaults{directory.path() / "defaults.json"};
    platform::ManualMainQueue queue;
    platform::FakeDesktop desktop;
    platform::FakeLoginItem login;
    platform::FakeNativeKeyTranslator keys;
    hotkeys::SystemShortcuts systemShortcuts{&shortcuts.registry.service, nullptr, &shortcuts.hotkeys().layout};
    // One menu item with the command modifier and the q key.
    std::vector<hotkeys::MenuItem> menu{{"退出", "q", hotkeys::ModifierFlags{hotkeys::ModifierFlags::command}, {}}};
    // Version 1.0.0, which the About pane shows.
    platform::BundleInfo bundle{"com.brel.tessivar", "1.0.0", "1", "tessivar"};
    platform::LogCapture log;
    // Empty unless a test sets it before the controller is made.
    std::optional<platform::FakeWorkArea> workArea;
    // Empty until controller() first runs.
    std::optional<tessivar::SettingsWindowController> made;
};

}  // namespace tessivar::testing
