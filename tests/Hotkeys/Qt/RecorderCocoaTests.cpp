/*
 * Drives a RecorderCocoa through RecorderFixture with synthetic key presses, clicks, focus and
 * window events, then checks what the registry stored, the recorder's text and placeholder, and
 * what the fake hot-key service grabs. Each press carries a Qt key, a Carbon key code and an X
 * modifier state, and the recorder stores the Carbon code with the Carbon modifier masks below.
 * While recording, the registry is paused so the grabs are released and keys reach the recorder.
 * Ending the recording by a shortcut, an alert, hiding, deletion or deactivation resumes it. Each
 * start and end is appended to activeStatuses, and user edits, but not programmatic ones, to
 * changes.
 */
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Hotkeys/Hotkeys.h"
#include "RecorderFixture.h"

namespace hotkeys::testing {
namespace {

// Carbon modifier masks as the registry stores them; the X state handed to a press uses Native's
// flags instead, so each test checks the translation from one to the other.
constexpr std::int64_t kCarbonShift = 512;
constexpr std::int64_t kCarbonOption = 2048;
constexpr std::int64_t kCarbonControl = 4096;

TEST_F(RecorderFixture, RecordsOptionShift5AndTheHotKeysFollow) {
    EXPECT_EQ(recorder->stringValue().toStdString(), "Alt+2");
    EXPECT_TRUE(recorder->showsCancelButton());
    EXPECT_EQ(recorder->placeholderText().toStdString(), "录制快捷键");
    // The fixture's name starts as Shortcut(19, 2048), shown as Alt+2, and is already grabbed
    // before anything is clicked.
    ASSERT_TRUE(service.isGrabbed(19, kCarbonOption));

    clickRecorder();
    ASSERT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->placeholderText().toStdString(), "按下快捷键");
    EXPECT_TRUE(registry.isPaused());
    // A grab would take the key before the recorder, so pausing must release it.
    EXPECT_FALSE(service.isGrabbed(19, kCarbonOption)) << "paused: the keys reach the recorder";
    EXPECT_EQ(activeStatuses, (std::vector<bool>{true}));

    pressOnRecorder(Qt::Key_Alt, 58);  // the modifiers go down first: no key of a shortcut
    // The state carries only the modifiers already down, so Shift's own press carries Alt alone.
    pressOnRecorder(Qt::Key_Shift, 56, Native::kAlt);
    EXPECT_TRUE(recorder->isRecording());
    // Qt reports the shifted character, yet the text reads 5: the recorder goes by the Carbon key
    // code 23, not by the Qt key.
    pressOnRecorder(Qt::Key_Percent, 23, Native::kAlt | Native::kShift);

    // Option and Shift combine to 2048 | 512 = 2560.
    EXPECT_EQ(stored(), Shortcut(23, kCarbonOption | kCarbonShift));
    EXPECT_EQ(recorder->stringValue().toStdString(), "Alt+Shift+5");
    EXPECT_EQ(changes, (std::vector<std::optional<Shortcut>>{Shortcut(23, kCarbonOption | kCarbonShift)}));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(recorder->hasFocus());
    EXPECT_FALSE(registry.isPaused());
    // One true for the start, one false for the end; the end also resumes the registry, which
    // re-grabs under the new shortcut.
    EXPECT_EQ(activeStatuses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(service.isGrabbed(23, kCarbonOption | kCarbonShift));
    EXPECT_FALSE(service.isGrabbed(19, kCarbonOption)) << "the old shortcut no longer jumps";
    EXPECT_EQ(service.press(23, kCarbonOption | kCarbonShift), platform::noErr);
    // service.press delivers the hot key through the fake service, and the fixture's counter shows
    // the handler ran once.
    EXPECT_EQ(hotKeyPresses, 1);
}

// Keys that cannot be a shortcut are refused with a beep and recording goes on.
TEST_F(RecorderFixture, RefusesKeysThatCannotBeAShortcutAndKeepsRecording) {
    clickRecorder();
    struct Case {
        const char* what;
        int qtKey;
        std::optional<std::int64_t> carbon;
        std::uint32_t modifiers;
    };
    // Each case gives the Carbon code, or nullopt for a key the keymap has no code for. Plain and
    // Shift-only letters, Caps Lock and Num Lock alone, a lone dead key and Shift-Tab are all
    // refused.
    const Case refused[] = {
        {"A", Qt::Key_A, 0, 0},
        {"Shift-A", Qt::Key_A, 0, Native::kShift},
        {"A with Caps Lock", Qt::Key_A, 0, Native::kLock},
        {"keypad 5 with Num Lock", Qt::Key_5, 87, Native::kNumLock},
        {"a dead key alone", Qt::Key_Dead_Acute, 39, 0},
        {"Shift-Tab", Qt::Key_Backtab, 48, Native::kShift},
        {"a key the keyboard map lacks", Qt::Key_F13, std::nullopt, Native::kAlt},
    };
    for (const auto& c : refused) {
        pressOnRecorder(c.qtKey, c.carbon, c.modifiers);
        EXPECT_TRUE(recorder->isRecording()) << c.what;
        // A refusal leaves the stored Alt+2 untouched and recording on, so the next case is
        // pressed into the same session.
        EXPECT_EQ(stored(), Shortcut(19, kCarbonOption)) << c.what;
    }
    EXPECT_TRUE(changes.empty());
    // Seven refused cases, each expected to reread the keymap, so at least seven refreshes.
    EXPECT_GE(keys.refreshes, 7) << "the keymap is read again for every key";

    pressOnRecorder(Qt::Key_5, 87, Native::kControl | Native::kNumLock);
    // Num Lock drops out of the mask and only Control's 4096 is stored with key 87.
    EXPECT_EQ(stored(), Shortcut(87, kCarbonControl)) << "a keypad key with a modifier is recorded";
}

TEST_F(RecorderFixture, EscapeTabAndTheDeletionKeysEndOrEditTheRecording) {
    clickRecorder();
    pressOnRecorder(Qt::Key_Escape, 53);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(stored(), Shortcut(19, kCarbonOption)) << "Escape keeps the old shortcut";

    // Recording restarts after each ending so every key is tried from a recording state.
    clickRecorder();
    pressOnRecorder(Qt::Key_Tab, 48);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(nextField->hasFocus()) << "Tab moves focus on as usual";

    clickRecorder();
    // Backspace clears the stored shortcut and announces one nullopt change. The cancel button
    // hides because nothing is left to clear.
    pressOnRecorder(Qt::Key_Backspace, 51);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(changes, (std::vector<std::optional<Shortcut>>{std::nullopt}));
    EXPECT_TRUE(recorder->isRecording()) << "recording goes on after a removal";
    EXPECT_FALSE(recorder->showsCancelButton());
    pressOnRecorder(Qt::Key_Delete, 117);
    // A second deletion with nothing stored must not append another nullopt.
    EXPECT_EQ(changes.size(), 1u) << "nothing more to remove";

    pressOnRecorder(Qt::Key_F5, 96);
    // Unlike a bare letter, F5 with no modifier is accepted, stored with a mask of 0.
    EXPECT_EQ(stored(), Shortcut(96, 0)) << "a function key may stand alone";
    EXPECT_EQ(recorder->stringValue().toStdString(), "F5");
}

TEST_F(RecorderFixture, TheClearButtonRemovesTheShortcutAndStartsRecording) {
    // Clicking the clear button stores nullopt and goes straight to recording with an empty text
    // and the recording placeholder.
    QTest::mouseClick(recorder->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(changes, (std::vector<std::optional<Shortcut>>{std::nullopt}));
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(recorder->stringValue().isEmpty());
    EXPECT_EQ(recorder->placeholderText().toStdString(), "按下快捷键");
}

TEST_F(RecorderFixture, AMenuShortcutIsRefusedWithAWindowModalAlert) {
    clickRecorder();
    // Super maps to the menu item's command flag, so Super+Q matches the fixture's Quit item and
    // is refused.
    pressOnRecorder(Qt::Key_Q, 12, Native::kSuper);
    QMessageBox* box = alert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // The alert is parented to the fixture's window and modal to it alone.
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->text().toStdString(), "此快捷键无法使用，因为菜单项“退出”已在使用它。");
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_FALSE(recorder->isRecording()) << "the hot keys run while the alert is up";
    EXPECT_FALSE(registry.isPaused());

    answer(box, "好");
    // Recording resumes only after the alert closes through the event loop, so the check polls for
    // up to 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder->isRecording(); }, 2000)) << "recording resumes";
    EXPECT_EQ(stored(), Shortcut(19, kCarbonOption));
    EXPECT_TRUE(changes.empty());
}

TEST_F(RecorderFixture, AShortcutAnotherProgramHoldsIsTakenOnlyWhenTheUserInsists) {
    // The shortcut is registered under a signature other than the registry's, so the recorder's
    // check finds Control+Option+T held elsewhere.
    platform::EventHotKeyRef otherProgram = 0;
    ASSERT_EQ(service.registerHotKey(17, kCarbonControl | kCarbonOption, {0x4F544852, 1}, &otherProgram),
              platform::noErr);
    clickRecorder();
    pressOnRecorder(Qt::Key_T, 17, Native::kControl | Native::kAlt);
    QMessageBox* box = alert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "此快捷键无法使用，因为系统或其他程序已在使用它。");
    // Two buttons: 好 declines and keeps the old shortcut; 仍然使用 stores the new one anyway.
    ASSERT_EQ(box->buttons().size(), 2);
    answer(box, "好");
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder->isRecording(); }, 2000));
    EXPECT_EQ(stored(), Shortcut(19, kCarbonOption)) << "declined";

    pressOnRecorder(Qt::Key_T, 17, Native::kControl | Native::kAlt);
    box = alert();
    ASSERT_NE(box, nullptr);
    answer(box, "仍然使用");
    // The store happens after the alert's answer is processed, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == Shortcut(17, kCarbonControl | kCarbonOption); }, 2000));
    EXPECT_EQ(changes, (std::vector<std::optional<Shortcut>>{Shortcut(17, kCarbonControl | kCarbonOption)}));
    EXPECT_FALSE(recorder->isRecording());
}
// Two recorders in two windows: the idle one's window going to the background
// must not cut the other's recording short.
TEST_F(RecorderFixture, OnlyTheRecorderThatPausedTheHotKeysResumesThem) {
    QWidget otherWindow;
    auto* idle = new RecorderCocoa(Name("jumpToScreen3"), environment(), {}, &otherWindow);
    otherWindow.show();
    clickRecorder();
    ASSERT_TRUE(registry.isPaused());

    // Deactivating the idle recorder's window makes it report false, but the pause belongs to the
    // recording one and stays.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&otherWindow, &deactivate);
    EXPECT_FALSE(idle->isRecording());
    EXPECT_EQ(activeStatuses, (std::vector<bool>{true, false})) << "the idle one says it is not recording";
    EXPECT_TRUE(registry.isPaused()) << "but the hot keys stay paused for the one that is";
    EXPECT_TRUE(recorder->isRecording());

    pressOnRecorder(Qt::Key_7, 26, Native::kControl | Native::kAlt);
    EXPECT_EQ(stored(), Shortcut(26, kCarbonControl | kCarbonOption));
    // Finishing the recording in the first window is what resumes the registry.
    EXPECT_FALSE(registry.isPaused());
}

TEST_F(RecorderFixture, ARecorderHiddenOrGoneWhileRecordingEndsTheRecording) {
    clickRecorder();
    recorder->hide();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(registry.isPaused());
    // Hiding ends recording just as finishing would: the status false is appended and the registry
    // resumed.
    EXPECT_EQ(activeStatuses, (std::vector<bool>{true, false}));

    recorder->show();
    clickRecorder();
    ASSERT_TRUE(registry.isPaused());
    delete recorder;
    recorder = nullptr;
    EXPECT_FALSE(registry.isPaused()) << "a recorder that goes must not leave the hot keys paused";
    // Four statuses: start, end by hiding, start again, end by deletion.
    EXPECT_EQ(activeStatuses, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(service.isGrabbed(19, kCarbonOption));
    press(nextField, Qt::Key_A, 0);  // no monitor is left to take it
}

TEST_F(RecorderFixture, TheWindowGoingToTheBackgroundEndsRecordingAndComingBackDoesNotStartIt) {
    clickRecorder();
    ASSERT_TRUE(recorder->isRecording());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(registry.isPaused());

    // Reactivating may give the recorder focus, but focus without a click must not restart
    // recording.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();
    EXPECT_FALSE(recorder->isRecording()) << "the window's own choice of focus does not record";

    QWidget lone;
    // A recorder alone in its window takes focus on activation, the case where starting on focus
    // would be most tempting.
    auto* only = new RecorderCocoa(Name("jumpToScreen4"), environment(), {}, &lone);
    lone.show();
    lone.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&lone));
    QApplication::processEvents();
    EXPECT_FALSE(only->isRecording()) << "a recorder that is a window's first field waits for the user";
}

TEST_F(RecorderFixture, AMouseReleaseEndsRecordingOnlyWellOutsideTheField) {
    clickRecorder();
    // Maps a point given in the recorder's coordinates to the window's and sends the release to
    // the window, not to the recorder.
    const auto release = [&](QPoint inRecorder) {
        const QPoint at = recorder->mapTo(&window, inRecorder);
        QMouseEvent event(QEvent::MouseButtonRelease, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    // Releases 2 points past the right edge keep recording and 4 points past end it, so the margin
    // lies between those.
    release({recorder->width() + 2, 5});
    EXPECT_TRUE(recorder->isRecording()) << "2 points outside still belongs to the field";
    release({recorder->width() + 4, 5});
    EXPECT_FALSE(recorder->isRecording());
}

TEST_F(RecorderFixture, TheTextFollowsTheNamesStoredShortcut) {
    // Changing the shown name's stored shortcut updates the text at once: key 20 reads Alt+3.
    registry.setShortcut(Shortcut(20, kCarbonOption), name);
    EXPECT_EQ(recorder->stringValue().toStdString(), "Alt+3");
    registry.setShortcut(Shortcut(21, kCarbonOption), Name("jumpToScreen5"));
    EXPECT_EQ(recorder->stringValue().toStdString(), "Alt+3") << "another name's change";
    // The text is overwritten by hand, so an unchanged x proves that setting the same name did not
    // reload.
    recorder->setStringValue("x");
    recorder->setShortcutName(Name("jumpToScreen2"));
    EXPECT_EQ(recorder->stringValue().toStdString(), "x") << "the same name changes nothing";
    recorder->setShortcutName(Name("jumpToScreen5"));
    // Switching names loads that name's stored key 21, shown as Alt+4.
    EXPECT_EQ(recorder->stringValue().toStdString(), "Alt+4");
    registry.setShortcut(std::nullopt, Name("jumpToScreen5"));
    EXPECT_TRUE(recorder->stringValue().isEmpty());
    // Clearing the followed name's shortcut empties the text and hides the clear button.
    EXPECT_FALSE(recorder->showsCancelButton());
    EXPECT_TRUE(changes.empty()) << "programmatic changes are not the user's";
}

}  // namespace
}  // namespace hotkeys::testing
