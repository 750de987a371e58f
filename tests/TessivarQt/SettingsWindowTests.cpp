// The settings window on Qt's offscreen platform: the window, the sidebar and
// its history, the locked divider, the three panes and the recorders in them.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <QUrl>

#include <fstream>
#include <functional>

#include "Hotkeys/SystemShortcuts.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Testing/FakeNativeKeyTranslator.h"
#include "Platform/Testing/LogCapture.h"
#include "SettingsWindowFixture.h"
#include "Tessivar/ScreenJumpNames.h"
#include "Tessivar/Settings/Private/AboutSettingsView.h"
#include "Tessivar/Settings/Private/GeneralSettingsView.h"
#include "Tessivar/Settings/Private/LockedSplitter.h"
#include "Tessivar/Settings/Private/SettingsView.h"
#include "Tessivar/Settings/Private/ShortcutSettingsView.h"
#include "Tessivar/Settings/SettingsWindowController.h"
#include "Tessivar/StatusMenu/SymbolIcons.h"

namespace {

using hotkeys::Shortcut;
using platform::FakeNativeKeyTranslator;
using tessivar::SettingsPane;
using tessivar::testing::HotkeysTestEnvironment;

// The log line written when the divider is locked; a test counts it to check that locking happens
// once.
constexpr const char* kLockLine = "[Tessivar] ✓ 成功将 NSSplitView 动态子类化为 LockedSplitView，安全锁定拖拽交互";
// The log line written for each press on the divider.
constexpr const char* kDividerLine = "[Tessivar] [LockedSplitView] 拦截并丢弃分割线 mouseDown 事件，成功阻止拖拽";

// The literals are UTF-8, including the Chinese texts, so they must be decoded as UTF-8 to compare
// equal with widget texts.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Where the tests leave pictures of the panes for a person to look at.
QString screenshotPath(const char* name) {
    // mkpath creates the folder and any parents if they are missing; the folder's path comes from
    // the build as TESSIVAR_SCREENSHOT_DIR.
    QDir().mkpath(QStringLiteral(TESSIVAR_SCREENSHOT_DIR));
    return QStringLiteral(TESSIVAR_SCREENSHOT_DIR) + QLatin1Char('/') + QLatin1String(name);
}

// Adds nothing; it only gives the tests their own fixture name.
struct SettingsWindowTest : tessivar::testing::SettingsWindowFixture {};

// Takes the links the desktop would open.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    // Each URL handed to open() is kept in order, so a test can check which link came third.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls the handler by the method name given to setUrlHandler, so open() has
    // to be a slot; this is why the file includes its own moc output at the end.
    void open(const QUrl& url) { urls << url; }
};

// The faces Qt draws the text in with this font; a missing glyph (a box) fails the test.
QStringList facesDrawing(const QString& shown, const QFont& font) {
    // Laid out as a single line with no width set, so all of the text lands in that line.
    QTextLayout layout(shown, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    // Each glyph run comes from one real font, including any fallback Qt picked for characters the
    // given font lacks.
    for (const auto& run : layout.glyphRuns()) {
        faces << run.rawFont().familyName();
        // Glyph index 0 is a font's missing-glyph box, so any zero means some character is drawn
        // as a box.
        for (quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << "a missing glyph in " << shown.toStdString();
    }
    return faces;
}

// Counts whole lines that are equal, not lines that merely contain the text.
long count(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

// Checks the fixed 620 x 400 size, the flags, that closing only hides, and that the divider lock
// is logged once.
TEST_F(SettingsWindowTest, AFixedFloatingWindowThatClosingOnlyHides) {
    showWindow();
    QWidget* window = controller().settingsWindow();
    EXPECT_EQ(window->windowTitle(), text("Tessivar 设置"));
    EXPECT_EQ(window->size(), QSize(620, 400));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Closing must not delete the window, since the controller hands the same one back on the next
    // show.
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(view().sidebar()->width(), 188);

    // The pane is switched before closing, so reopening shows whether the selected pane is kept.
    clickSidebar(SettingsPane::about);
    window->close();
    EXPECT_FALSE(window->isVisible());
    showWindow();
    EXPECT_EQ(controller().settingsWindow(), window) << "the same window comes back";
    EXPECT_EQ(view().history().selectedPane(), SettingsPane::about) << "on the pane it showed";
    // A second show of a window that is already visible must not lock the divider again.
    showWindow();
    EXPECT_EQ(count(log.lines(), kLockLine), 1) << "the divider is locked once, however often it shows";
}

// History as seen through the back and forward buttons: the first pane is General and both buttons
// start disabled.
TEST_F(SettingsWindowTest, TheSidebarNavigatesAndTheButtonsWalkTheHistory) {
    showWindow();
    QToolButton* back = view().backButton();
    QToolButton* forward = view().forwardButton();
    EXPECT_NE(pane<tessivar::GeneralSettingsView>(), nullptr);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    // After General, Shortcuts and About, back is enabled and forward is not.
    clickSidebar(SettingsPane::shortcuts);
    clickSidebar(SettingsPane::about);
    EXPECT_NE(pane<tessivar::AboutSettingsView>(), nullptr);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    // Two steps back return to General and row 0; forward is then enabled and leads to Shortcuts.
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_NE(pane<tessivar::GeneralSettingsView>(), nullptr);
    EXPECT_EQ(view().sidebar()->currentRow(), 0);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_NE(pane<tessivar::ShortcutSettingsView>(), nullptr);

    // In a Qt list a Ctrl-click on the selected row can deselect it.
    clickSidebar(SettingsPane::shortcuts, Qt::ControlModifier);  // would clear the selection
    EXPECT_EQ(view().sidebar()->selectedItems().size(), 1) << "the highlight cannot be cleared";
    // Three entries remain: moving back and forward, and the Ctrl-click on the pane already shown,
    // add none.
    EXPECT_EQ(view().history().entries().size(), 3u);
}

TEST_F(SettingsWindowTest, TheDividerCannotBeDraggedAndEachPressIsLogged) {
    showWindow();
    QSplitter* splitter = view().splitter();
    // Handle 0 belongs to the first widget and Qt never shows it, so handle 1 is the divider
    // between the sidebar and the pane.
    QSplitterHandle* divider = splitter->handle(1);
    const QList<int> sizes = splitter->sizes();
    EXPECT_EQ(divider->cursor().shape(), Qt::ArrowCursor);
    // Two press, move and release cycles of 119 pixels each, so each press should log one line.
    for (int drag = 0; drag < 2; ++drag) {
        QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(1, 50));
        QTest::mouseMove(divider, QPoint(120, 50));
        QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(120, 50));
    }
    // Neither the sizes nor the 188 pixel sidebar move.
    EXPECT_EQ(splitter->sizes(), sizes);
    EXPECT_EQ(view().sidebar()->width(), 188);
    EXPECT_EQ(count(log.lines(), kDividerLine), 2) << "one line per press";
}

// The switch shows what the login item says, also when it was turned on
// elsewhere after the pane came on screen.
TEST_F(SettingsWindowTest, TheGeneralPaneShowsAndChangesTheSettings) {
    // No choice maps to "sparkle", so the picker shows no selection.
    defaults.set("visualEffectType", "sparkle");
    showWindow();
    auto* general = pane<tessivar::GeneralSettingsView>();
    ASSERT_NE(general, nullptr);
    EXPECT_FALSE(general->launchAtLoginToggle()->isChecked());
    // With nothing stored, the remember-position switch shows on.
    EXPECT_TRUE(general->rememberPositionToggle()->isChecked());
    EXPECT_EQ(general->effectPicker()->currentIndex(), -1) << "a stored value no choice matches";

    // The login item turns enabled after the pane came on screen, while the switch still shows
    // off.
    login.current = platform::LoginItemStatus::enabled;
    login.calls.clear();
    // The click turns the switch on; seeing the item already enabled, the controller only reads
    // the status twice and registers nothing.
    general->launchAtLoginToggle()->click();
    EXPECT_TRUE(general->launchAtLoginToggle()->isChecked());
    EXPECT_EQ(login.calls, (std::vector<std::string>{"status", "status"})) << "nothing to register";

    // The next call on the login item fails, so this click, which would turn the item off, leaves
    // the switch on and logs the error text.
    login.nextFailure = "无法移除自启动项 /x: 权限不够";
    general->launchAtLoginToggle()->click();
    EXPECT_TRUE(general->launchAtLoginToggle()->isChecked()) << "still registered after the failure";
    EXPECT_TRUE(log.contains("[Tessivar] 切换开机自启动失败: 无法移除自启动项 /x: 权限不够"));

    // Turning the switch off writes false under rememberLastPosition.
    general->rememberPositionToggle()->click();
    EXPECT_EQ(defaults.object("rememberLastPosition"), nlohmann::json(false));
    // activated(1) is emitted as if the user picked the second choice, which is stored as "ripple"
    // and shown as 定位环.
    general->effectPicker()->activated(1);
    EXPECT_EQ(defaults.stringValue("visualEffectType"), "ripple");
    EXPECT_EQ(general->effectPicker()->currentText(), text("定位环"));
}

// Edited by hand while the window is open: the edit survives the next change
// made in it and shows the next time the window opens.
TEST_F(SettingsWindowTest, ASettingsFileEditedWhileTheWindowIsOpenKeepsTheEdit) {
    defaults.set("visualEffectType", "scale");
    showWindow();
    // Rewrites the file behind the defaults object, adding a key that the controller never writes.
    std::ofstream(defaults.file()) << R"({"visualEffectType": "off", "myNote": "kept"})";
    // The next write notices the changed file, rereads it and logs a warning, so myNote survives
    // and the new value is added.
    pane<tessivar::GeneralSettingsView>()->rememberPositionToggle()->click();
    EXPECT_EQ(defaults.object("myNote"), nlohmann::json("kept"));
    EXPECT_EQ(defaults.object("rememberLastPosition"), nlohmann::json(false));
    EXPECT_TRUE(
        log.contains("[Tessivar] ⚠️ 设置文件已在别处修改，已重新读取 " + defaults.file().string()));

    // Closed, then edited again: on reopening, the picker has to show the value from the file.
    controller().settingsWindow()->close();
    std::ofstream(defaults.file()) << R"({"visualEffectType": "ripple"})";
    showWindow();
    EXPECT_EQ(pane<tessivar::GeneralSettingsView>()->effectPicker()->currentText(), text("定位环"));
}

// One recorder per display, each named after its display and showing its shortcut.
TEST_F(SettingsWindowTest, TheShortcutsPaneRecordsEachDisplaysShortcut) {
    showWindow();
    clickSidebar(SettingsPane::shortcuts);
    auto* shortcutsPane = pane<tessivar::ShortcutSettingsView>();
    ASSERT_NE(shortcutsPane, nullptr);
    const auto& recorders = shortcutsPane->recorders();
    ASSERT_EQ(recorders.size(), 2u);
    QStringList labels;
    for (auto* label : shortcutsPane->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(text("屏幕 2")));
    EXPECT_TRUE(labels.contains(text("DELL U2720Q (2560 x 1440)")));
    // The first recorder is bound to the shortcut name for the first display.
    EXPECT_EQ(recorders[0]->shortcutName().rawValue, "jumpToScreen1");
    EXPECT_EQ(recorders[1]->stringValue(), text("Alt+2"));
    // Each recorder is 180 x 24.
    EXPECT_EQ(recorders[0]->size(), QSize(180, 24));

    // A click starts recording on the first recorder only.
    QTest::mouseClick(recorders[0], Qt::LeftButton);
    // The prompt appears only after the work posted to the manual main queue runs, which happens
    // on drain() and not by itself.
    queue.drain();
    EXPECT_EQ(recorders[0]->stringValue(), text("按下快捷键..."));
    EXPECT_EQ(recorders[1]->stringValue(), text("Alt+2")) << "only the focused recorder prompts";

    // The native scan code is the key code plus the fake translator's offset, and the native
    // modifiers are its Alt and Shift flags; Qt::Key_Percent is what Shift+5 types on a US layout.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Percent, Qt::NoModifier, 23 + FakeNativeKeyTranslator::kKeyCodeOffset, 0,
                    FakeNativeKeyTranslator::kAlt | FakeNativeKeyTranslator::kShift);
    QApplication::sendEvent(recorders[0], &press);
    queue.drain();
    // The recorded shortcut is stored under the first name, shown as Alt+Shift+5, and grabbed by
    // the registry's service with the same key code and modifiers.
    EXPECT_EQ(hotkeys::getShortcut(names[0]), Shortcut(23, 2048 | 512));
    EXPECT_EQ(recorders[0]->stringValue(), text("Alt+Shift+5"));
    EXPECT_TRUE(shortcuts.registry.service.isGrabbed(23, 2048 | 512));

    // Delete while recording removes the shortcut and recording goes on, prompting.
    QTest::mouseClick(recorders[0], Qt::LeftButton);
    queue.drain();
    // Key code 117, sent with no modifiers, is the key that removes the shortcut during recording.
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, 117 + FakeNativeKeyTranslator::kKeyCodeOffset, 0,
                     0);
    QApplication::sendEvent(recorders[0], &remove);
    queue.drain();
    EXPECT_EQ(hotkeys::getShortcut(names[0]), std::nullopt);
    EXPECT_TRUE(recorders[0]->isRecording());
    EXPECT_EQ(recorders[0]->stringValue(), text("按下快捷键...")) << "after Delete";
    // The same Alt+Shift key after the removal is recorded again.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Percent, Qt::NoModifier, 23 + FakeNativeKeyTranslator::kKeyCodeOffset, 0,
                    FakeNativeKeyTranslator::kAlt | FakeNativeKeyTranslator::kShift);
    QApplication::sendEvent(recorders[0], &again);
    queue.drain();
    EXPECT_EQ(recorders[0]->stringValue(), text("Alt+Shift+5"));

    // Recording on the second recorder and then leaving with key code 53 puts Alt+2 back, since no
    // key was recorded.
    QTest::mouseClick(recorders[1], Qt::LeftButton);
    queue.drain();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 53 + FakeNativeKeyTranslator::kKeyCodeOffset, 0,
                     0);
    QApplication::sendEvent(recorders[1], &escape);
    queue.drain();
    EXPECT_EQ(recorders[1]->stringValue(), text("Alt+2")) << "leaving without a key shows the old shortcut again";

    // Recording is left running while the sidebar is clicked.
    QTest::mouseClick(recorders[1], Qt::LeftButton);
    clickSidebar(SettingsPane::general);
    EXPECT_FALSE(hotkeys::isPaused()) << "leaving the pane while recording ends the recording";
}

// Removed by Backspace or by the clear button, then left with Escape: the
// empty field shows the placeholder and no clear button, at once and after the
// prompt has come and gone.
TEST_F(SettingsWindowTest, AFieldLeftEmptyShowsNoClearButton) {
    showWindow();
    clickSidebar(SettingsPane::shortcuts);
    hotkeys::RecorderCocoa* field = pane<tessivar::ShortcutSettingsView>()->recorders()[0];
    // Sends a key with no native modifiers to the first field, then drains the queue so the
    // field's reply shows.
    const auto key = [&](int qtKey, int carbonKeyCode) {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier,
                        carbonKeyCode + FakeNativeKeyTranslator::kKeyCodeOffset, 0, 0);
        QApplication::sendEvent(field, &press);
        queue.drain();
    };
    // Both ways of removing go through the same steps and expectations.
    const std::pair<const char*, std::function<void()>> removals[] = {
        {"Backspace", [&] { key(Qt::Key_Backspace, 51); }},
        {"the clear button", [&] { QTest::mouseClick(field->cancelButton(), Qt::LeftButton); }},
    };
    for (const auto& [how, remove] : removals) {
        // A shortcut is set again at the start of each round, since the previous round removed it.
        hotkeys::setShortcut(Shortcut(18, 2048), names[0]);
        QTest::mouseClick(field, Qt::LeftButton);
        queue.drain();
        // While recording with a shortcut present, the clear button is offered.
        EXPECT_TRUE(field->showsCancelButton()) << how << ": a shortcut under the prompt can be removed";
        remove();
        queue.drain();
        EXPECT_EQ(hotkeys::getShortcut(names[0]), std::nullopt) << how;
        EXPECT_EQ(field->stringValue(), text("按下快捷键...")) << how;
        EXPECT_FALSE(field->showsCancelButton()) << how << ", while prompting";
        // Escape ends recording; the empty field then shows no text, its placeholder and no clear
        // button.
        key(Qt::Key_Escape, 53);
        EXPECT_FALSE(field->isRecording()) << how;
        EXPECT_TRUE(field->stringValue().isEmpty()) << how;
        EXPECT_EQ(field->placeholderText(), text("录制快捷键")) << how;
        EXPECT_FALSE(field->showsCancelButton()) << how << ", then Escape";
    }
    // A picture of the emptied field is kept for review.
    EXPECT_TRUE(field->grab().save(screenshotPath("recorder-emptied.png")));
}

// A keypad key reads as one, in letters the desktop's own fonts draw (not
// only an emoji font), as do the other keys' symbols.
TEST_F(SettingsWindowTest, EveryKeyAFieldShowsIsDrawnInTheDesktopsFonts) {
    // Each stored shortcut is paired with the text the field must show for it.
    const std::pair<Shortcut, const char*> shown[] = {
        {Shortcut(83, 256), "Super+Num+1"},    {Shortcut(76, 4096), "Ctrl+Num+Enter"},
        {Shortcut(71, 2048), "Alt+Num+Clear"}, {Shortcut(124, 512 | 256), "Super+Shift+Right"},
        {Shortcut(96, 6144), "Ctrl+Alt+F5"},
    };
    showWindow();
    clickSidebar(SettingsPane::shortcuts);
    hotkeys::RecorderCocoa* field = pane<tessivar::ShortcutSettingsView>()->recorders()[0];
    for (const auto& [shortcut, description] : shown) {
        hotkeys::setShortcut(shortcut, names[0]);
        EXPECT_EQ(field->stringValue(), text(description));
        const QStringList faces = facesDrawing(field->stringValue(), field->font());
        // No part of the text may fall back to the emoji face.
        EXPECT_FALSE(faces.contains(QStringLiteral("Noto Color Emoji"))) << description;
    }
    // Every keypad key, by its key code: its own text ends the field's, after the modifiers.
    for (const int keypad : {82, 83, 84, 85, 86, 87, 88, 89, 91, 92, 71, 65, 75, 76, 81, 78, 67, 69}) {
        hotkeys::setShortcut(Shortcut(keypad, 4096), names[0]);
        const QString own = QString::fromStdString(Shortcut(keypad, 0).description());
        EXPECT_TRUE(own.startsWith(QStringLiteral("Num"))) << keypad;
        EXPECT_TRUE(field->stringValue().endsWith(own)) << keypad;
        // The field's text is longer than the key's own text, since the modifier comes first.
        EXPECT_GT(field->stringValue().size(), own.size()) << keypad;
        EXPECT_FALSE(facesDrawing(field->stringValue(), field->font()).contains(QStringLiteral("Noto Color Emoji")))
            << keypad;
    }
    hotkeys::setShortcut(Shortcut(83, 256), names[0]);
    // Lets the field repaint before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(controller().settingsWindow()->grab().save(screenshotPath("recorder-keypad.png")));
}

// With no displays, the pane shows the no-display label and has no recorders.
TEST_F(SettingsWindowTest, WithoutDisplaysThePaneSaysSoAndPastEightThereAreNoRows) {
    desktop.screenList.clear();
    showWindow();
    clickSidebar(SettingsPane::shortcuts);
    QStringList labels;
    for (auto* label : pane<tessivar::ShortcutSettingsView>()->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(text("未检测到显示器")));
    EXPECT_TRUE(pane<tessivar::ShortcutSettingsView>()->recorders().empty());

    for (int i = 0; i < 10; ++i)
        desktop.screenList.push_back(platform::makeScreen(10 + i, "X", {{1000.0 * i, 0}, {1000, 800}}));
    // The rows are made when the pane is made, so the test leaves the pane and comes back to see
    // the new displays.
    clickSidebar(SettingsPane::about);
    clickSidebar(SettingsPane::shortcuts);
    // Ten displays yield eight rows.
    EXPECT_EQ(pane<tessivar::ShortcutSettingsView>()->recorders().size(), 8u) << "rows follow the displays when made";
}

TEST_F(SettingsWindowTest, TheOnboardingCanAskForTheShortcutsPane) {
    // With the flag set, the window opens on Shortcuts after General, so back is enabled, and the
    // flag is then stored as false so the next opening is ordinary.
    defaults.set("shouldShowShortcutsPaneOnOpen", true);
    showWindow();
    EXPECT_NE(pane<tessivar::ShortcutSettingsView>(), nullptr);
    EXPECT_TRUE(view().backButton()->isEnabled());
    EXPECT_EQ(defaults.object("shouldShowShortcutsPaneOnOpen"), nlohmann::json(false));

    clickSidebar(SettingsPane::about);
    // The notice selects Shortcuts from any pane and appends it to the history, after General,
    // Shortcuts and About.
    shortcuts.hotkeys().notifications.post(tessivar::kSelectShortcutsPane);
    EXPECT_NE(pane<tessivar::ShortcutSettingsView>(), nullptr);
    EXPECT_EQ(view().history().entries(), (std::vector<SettingsPane>{SettingsPane::general, SettingsPane::shortcuts,
                                                                     SettingsPane::about, SettingsPane::shortcuts}));
}

TEST_F(SettingsWindowTest, ShowingBringsTheWindowToTheDisplayUnderThePointer) {
    // The pointer is put on the primary screen first, so the first show places the window there.
    QScreen* primary = QGuiApplication::primaryScreen();
    QCursor::setPos(primary, 100, 100);
    showWindow();
    QWidget* window = controller().settingsWindow();
    EXPECT_TRUE(primary->geometry().contains(window->geometry().center()));
    // Moved by hand while still on the pointer's display: showing again leaves it where it was.
    window->move(window->pos() + QPoint(-200, 30));
    const QPoint placed = window->pos();
    showWindow();
    EXPECT_EQ(window->pos(), placed) << "on the pointer's display already: it stays where the user left it";

    // The test relies on the offscreen platform's third screen lying under the pointer at 2880,
    // 540.
    QScreen* hdmi = QGuiApplication::screens().at(2);
    QCursor::setPos(primary, 2880, 540);
    showWindow();
    const QRect available = hdmi->availableGeometry();
    using Controller = tessivar::SettingsWindowController;
    // Not framed here: centred with room for the frame a window manager adds.
    const QMargins frame = Controller::kUnframedAllowance;
    // Centred on the available area less the allowance for a frame the window manager has not
    // drawn yet.
    EXPECT_EQ(window->pos(), QPoint(available.x() + (available.width() - 620 - frame.left() - frame.right()) / 2,
                                    available.y() + (available.height() - 400 - frame.top() - frame.bottom()) / 2));
    EXPECT_EQ(window->size(), QSize(620, 400));

    // With no display under the pointer, placement gives no position.
    EXPECT_EQ(Controller::placement(0, std::nullopt, {}, {620, 400}), std::nullopt) << "no display under the pointer";
    // Centred with no frame allowance: x = -1280 + (1280 - 620) / 2 = -950 and y = 300 + (1024 -
    // 400) / 2 = 612.
    EXPECT_EQ(Controller::placement(-1, 1, {-1280, 300, 1280, 1024}, {620, 400}), QPoint(-950, 612));
    // The title bar stays on a display smaller than the window (1024 x 768 at twice the scale).
    const struct {
        QRect available;
        QPoint origin;
    } small[] = {
        {{0, 0, 512, 384}, {0, 0}},
        {{0, 24, 512, 360}, {0, 24}},
        {{1024, 0, 512, 700}, {1024, 150}},
        {{0, -300, 700, 384}, {40, -300}},
    };
    // Where the window is larger than the area in one direction it sits at that edge of the area,
    // and it is still centred in the other: for a 512 x 700 area at x 1024, x stays 1024 and y is
    // (700 - 400) / 2 = 150.
    for (const auto& c : small)
        EXPECT_EQ(Controller::placement(-1, 1, c.available, {620, 400}), c.origin) << c.available.y();
    // It is made as large as such a display holds, its frame included.
    const struct {
        QRect available;
        QMargins frame;
        QSize size;
    } fitted[] = {
        {{0, 0, 512, 384}, {1, 20, 1, 1}, {510, 363}},
        {{0, 0, 1024, 384}, {1, 20, 1, 1}, {620, 363}},
        {{0, 0, 512, 768}, {0, 0, 0, 0}, {512, 400}},
        {{0, 0, 1920, 1080}, frame, {620, 400}},
    };
    // The size is the 620 x 400 window capped by the area less the frame: 512 - 1 - 1 = 510 wide
    // and 384 - 20 - 1 = 363 high in the first case, and only the height is capped in the second.
    for (const auto& c : fitted) EXPECT_EQ(Controller::fittedSize(c.available, c.frame), c.size) << c.available.width();
    // The pointer goes back to the primary screen, so later tests start from there.
    QCursor::setPos(primary, 100, 100);
}

// Whether a picture shows anything: a theme's icon or the symbol drawn.
bool drawsSomething(const QPixmap& picture) {
    // Counts the pixels more than a quarter opaque (alpha above 64); ten or more count as a drawn
    // picture, so a blank or near-blank picture fails.
    const QImage image = picture.toImage();
    int seen = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) seen += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
    }
    return seen >= 10;
}

// The sidebar's rows, the Shortcuts footer and the About links each lead with
// their symbol, whether the desktop's icon theme has one or not.
TEST_F(SettingsWindowTest, EveryRowFooterAndLinkShowsItsSymbol) {
    showWindow();
    QListWidget* sidebar = view().sidebar();
    // Every sidebar row's icon, asked for at 16 pixels, has to draw something.
    for (int row = 0; row < sidebar->count(); ++row) {
        EXPECT_TRUE(drawsSomething(sidebar->item(row)->icon().pixmap(16))) << "sidebar row " << row;
    }
    clickSidebar(SettingsPane::shortcuts);
    auto* shortcutsPane = pane<tessivar::ShortcutSettingsView>();
    ASSERT_NE(shortcutsPane, nullptr);
    int footerSymbols = 0;
    // Among all of the pane's labels, only the footer's symbol draws a picture.
    for (auto* label : shortcutsPane->findChildren<QLabel*>()) footerSymbols += drawsSomething(label->pixmap()) ? 1 : 0;
    EXPECT_EQ(footerSymbols, 1) << "the footer's information symbol";

    clickSidebar(SettingsPane::about);
    auto* about = pane<tessivar::AboutSettingsView>();
    ASSERT_NE(about, nullptr);
    // Three links, each with exactly one label that draws its symbol.
    ASSERT_EQ(about->links().size(), 3u);
    for (auto* link : about->links()) {
        int symbols = 0;
        for (auto* label : link->findChildren<QLabel*>()) symbols += drawsSomething(label->pixmap()) ? 1 : 0;
        EXPECT_EQ(symbols, 1) << link->findChildren<QLabel*>().size() << " labels";
    }
}

TEST_F(SettingsWindowTest, TheAboutPaneShowsTheVersionAndOpensItsLinks) {
    showWindow();
    clickSidebar(SettingsPane::about);
    auto* about = pane<tessivar::AboutSettingsView>();
    ASSERT_NE(about, nullptr);
    QStringList labels;
    for (auto* label : about->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(text("版本 1.0.0")));
    EXPECT_TRUE(labels.contains(text("Tessivar 是一款多屏光标跳转工具。")));
    const auto pictures = about->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(pictures.begin(), pictures.end(), [](const QLabel* label) {
        // The icon is compared pixel for pixel with the application icon at 56 pixels.
        return label->pixmap().toImage() == tessivar::ApplicationIcon::pixmap(56).toImage();
    })) << "the application's icon, as the onboarding and the desktop show it";

    OpenedLinks opened;
    // The https and mailto links go to OpenedLinks instead of the desktop, and the handlers are
    // removed right after the clicks so no other test is affected.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &opened, "open");
    for (auto* link : about->links()) QTest::mouseClick(link, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(opened.urls.size(), 3);
    // The third link is the mail link.
    EXPECT_EQ(opened.urls[2].scheme(), QStringLiteral("mailto"));
}

// The faces the window really draws its Chinese with, and a picture of each
// pane left beside the build for review.
TEST_F(SettingsWindowTest, TheChineseTextsRenderInTheCjkFaceAndThePanesArePictured) {
    showWindow();
    // The Chinese sample has to be drawn in part by the named CJK face, with no missing glyphs.
    const QStringList faces = facesDrawing(text("通用设置 屏幕跳转快捷键"), controller().settingsWindow()->font());
    EXPECT_TRUE(faces.contains(QStringLiteral("Noto Sans CJK SC"))) << faces.join(QStringLiteral(", ")).toStdString();

    const std::pair<SettingsPane, const char*> panes[] = {
        {SettingsPane::general, "settings-general.png"},
        {SettingsPane::shortcuts, "settings-shortcuts.png"},
        {SettingsPane::about, "settings-about.png"},
    };
    // Each pane is selected, laid out and painted before its picture is saved.
    for (const auto& [settingsPane, file] : panes) {
        clickSidebar(settingsPane);
        QApplication::processEvents();
        EXPECT_TRUE(controller().settingsWindow()->grab().save(screenshotPath(file))) << file;
    }
}

// Where `widget` lies across each scroll area it is in: whole, left to right,
// in every viewport, and no scroll area offers to scroll sideways. It is not
// squeezed below the width its text takes, nor overlapped by a widget beside it.
void expectWholeAcross(QWidget* widget, const char* what) {
    // The widget must be at least as wide as its minimum size hint, so its text is not cut.
    EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << what << " is cut short";
    // Only visible direct siblings are checked for overlap, since hidden widgets keep their
    // geometry.
    for (auto* beside : widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (beside == widget || !beside->isVisible()) continue;
        EXPECT_FALSE(beside->geometry().intersects(widget->geometry())) << what << " overlaps what is beside it";
    }
    // Walks up through every ancestor, so nested scroll areas are checked as well.
    for (QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        auto* scroller = qobject_cast<QScrollArea*>(above);
        if (!scroller) continue;
        // The widget's rectangle in the viewport's coordinates must lie within 0 and the
        // viewport's width less one.
        const QRect shown(widget->mapTo(scroller->viewport(), QPoint(0, 0)), widget->size());
        EXPECT_GE(shown.left(), 0) << what << " starts left of the view";
        EXPECT_LE(shown.right(), scroller->viewport()->width() - 1)
            << what << " runs past the view's right edge (" << shown.right() << " of " << scroller->viewport()->width()
            << ")";
        EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << what << ": a sideways scroll bar";
    }
}

// 1024 x 768 at twice the scale less a panel: 512 x 370 points for the window,
// frame included. The view narrows to the window: the sidebar gives up width
// and the rows stack, so each field is whole, without scrolling sideways.
TEST_F(SettingsWindowTest, AtTheSmallestWorkAreaEveryFieldShowsWhole) {
    // The work area leaves 512 x 370; less the allowance of 4 on each side and a title bar of 32,
    // that gives 512 - 8 = 504 by 370 - 32 - 4 = 334.
    workArea.emplace(platform::Rect{{0, 0}, {512, 370}});
    desktop.screenList = {platform::makeScreen(1, "Color LCD", {{0, 0}, {512, 384}}),
                          platform::makeScreen(2, "DELL U2720Q", {{512, 0}, {2560, 1440}})};
    QCursor::setPos(QGuiApplication::primaryScreen(), 100, 100);
    showWindow();
    QWidget* window = controller().settingsWindow();
    // Not 620 x 400: the 512 x 370 the panel leaves, less the room a frame the
    // window manager has not drawn yet will take (a title bar of 32, borders of 4).
    EXPECT_EQ(window->size(), QSize(504, 334));
    // At this size the sidebar is narrower than its full width.
    EXPECT_LT(view().sidebar()->width(), tessivar::SettingsView::kSidebarWidth);

    auto* general = pane<tessivar::GeneralSettingsView>();
    ASSERT_NE(general, nullptr);
    // Lets the layouts settle at the small size before anything is measured.
    QApplication::processEvents();
    auto* picker = general->findChild<QComboBox*>();
    ASSERT_NE(picker, nullptr);
    expectWholeAcross(picker, "the effect picker");
    for (auto* box : general->findChildren<QCheckBox*>()) expectWholeAcross(box, "a switch");
    EXPECT_TRUE(window->grab().save(screenshotPath("settings-general-512x370.png")));

    clickSidebar(SettingsPane::shortcuts);
    QApplication::processEvents();
    auto* shortcutsPane = pane<tessivar::ShortcutSettingsView>();
    ASSERT_NE(shortcutsPane, nullptr);
    ASSERT_EQ(shortcutsPane->recorders().size(), 2u);
    for (auto* recorder : shortcutsPane->recorders()) {
        // A recorder with text, so the width check is made against text that is shown.
        EXPECT_FALSE(recorder->stringValue().isEmpty());
        expectWholeAcross(recorder, recorder->stringValue().toStdString().c_str());
    }
    for (auto* label : shortcutsPane->findChildren<QLabel*>()) {
        // Only the long display name is checked.
        if (label->text().contains(QStringLiteral("DELL"))) expectWholeAcross(label, "a display's name");
    }
    EXPECT_TRUE(window->grab().save(screenshotPath("settings-shortcuts-512x370.png")));
    clickSidebar(SettingsPane::about);
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(screenshotPath("settings-about-512x370.png")));
}

// Where the window has its full size the panes keep their layout: the full
// sidebar, and each field beside its titles.
TEST_F(SettingsWindowTest, AtFullSizeTheFieldsStandBesideTheirTitles) {
    // On the primary screen the window keeps its full size and the sidebar its full width.
    QCursor::setPos(QGuiApplication::primaryScreen(), 100, 100);
    showWindow();
    EXPECT_EQ(controller().settingsWindow()->size(), QSize(620, 400));
    EXPECT_EQ(view().sidebar()->width(), tessivar::SettingsView::kSidebarWidth);
    clickSidebar(SettingsPane::shortcuts);
    QApplication::processEvents();
    auto* shortcutsPane = pane<tessivar::ShortcutSettingsView>();
    ASSERT_NE(shortcutsPane, nullptr);
    for (auto* recorder : shortcutsPane->recorders()) {
        const QWidget* line = recorder->parentWidget();
        // Each recorder ends at the right edge of its row's contents and starts in the upper half
        // of the row, which puts it beside the titles rather than below them.
        EXPECT_EQ(recorder->geometry().right(), line->contentsRect().right()) << "at the row's right end";
        EXPECT_LT(recorder->geometry().top(), line->height() / 2) << "beside the titles, not below them";
    }
}

}  // namespace

#include "SettingsWindowTests.moc"
