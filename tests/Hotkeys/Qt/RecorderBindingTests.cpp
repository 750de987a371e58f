// What the shortcut package offers forms and windows around the recorder: an
// action that carries a name's shortcut, recorder rows, and hot-key events
// heard while a widget is on screen.
#include <gtest/gtest.h>
#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QTest>

#include "Hotkeys/Hotkeys.h"
#include "Hotkeys/Key.h"
#include "Hotkeys/Qt/ActionShortcutBinding.h"
#include "Hotkeys/Qt/Recorder.h"
#include "Hotkeys/Qt/ShortcutEvents.h"
#include "RecorderFixture.h"

namespace hotkeys::testing {
namespace {

// The Carbon option bit that service.press() takes; kCarbonK is the key code paired with Qt::Key_K
// when pressing on the recorder.
constexpr std::uint32_t kOption = 2048;
constexpr std::int64_t kCarbonK = 40;

QKeySequence sequence(Qt::KeyboardModifiers modifiers, Qt::Key key) {
    return QKeySequence(QKeyCombination(modifiers, key));
}

// The action sits in the fixture's window so that key clicks on the window can trigger it;
// triggered counts each firing.
struct ActionBinding : RecorderFixture {
    ActionBinding() {
        statusObserver.reset();  // it reads every status as a Boolean; these tests post others
        window.addAction(&action);
        QObject::connect(&action, &QAction::triggered, [this] { ++triggered; });
        // Bound at construction, so each test starts with the fixture name's stored Alt+2 on the
        // action.
        ActionShortcutBinding::bind(&action, name, notifications);
    }
    QAction action{QStringLiteral("跳转")};
    int triggered = 0;
};

// While any recorder records the action has no shortcut, so the keys reach the
// recorder; afterwards it carries what was recorded, and the keys trigger it.
TEST_F(ActionBinding, CarriesTheStoredShortcutExceptWhileARecorderRecords) {
    EXPECT_EQ(action.shortcut(), sequence(Qt::AltModifier, Qt::Key_2));

    // Clicking starts recording, and the binding empties the action's shortcut so that the keys
    // reach the recorder.
    clickRecorder();
    ASSERT_TRUE(recorder->isRecording());
    EXPECT_TRUE(action.shortcut().isEmpty());

    // Recording Ctrl+Alt+K ends the recording, and the action takes on the new shortcut.
    pressOnRecorder(Qt::Key_K, kCarbonK, Native::kControl | Native::kAlt);
    ASSERT_FALSE(recorder->isRecording());
    EXPECT_EQ(action.shortcut(), sequence(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K));
    // The new keys now trigger the action exactly once.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(triggered, 1);

    registry.setShortcut(std::nullopt, name);
    EXPECT_TRUE(action.shortcut().isEmpty()) << "a removed shortcut leaves the action without one";
}

TEST_F(ActionBinding, ReadsTheRecorderStatusAsAStateAndIgnoresOtherNames) {
    // An isActive of true empties the shortcut, as when a recorder is recording.
    notifications.post(kRecorderActiveStatusDidChange, {{"isActive", true}});
    EXPECT_TRUE(action.shortcut().isEmpty());
    notifications.post(kRecorderActiveStatusDidChange);
    // bind() again returns a new binding; with the status unset it does not count as recording.
    EXPECT_FALSE(ActionShortcutBinding::bind(&action, name, notifications)->isRecorderActive());
    EXPECT_EQ(action.shortcut(), sequence(Qt::AltModifier, Qt::Key_2)) << "a status without user info is not recording";
    EXPECT_EQ(action.findChildren<ActionShortcutBinding*>().size(), 1) << "binding again replaced the first";

    // A string "yes" is not a Boolean true, so the shortcut stays.
    notifications.post(kRecorderActiveStatusDidChange, {{"isActive", "yes"}});
    EXPECT_EQ(action.shortcut(), sequence(Qt::AltModifier, Qt::Key_2)) << "only a Boolean true means recording";

    const Name other{"jumpToScreen3"};
    // The name's defaults are changed silently; a change posted for another name must not trigger
    // a reread.
    defaults.set(name.userDefaultsKey(), Shortcut(Key::j, ModifierFlags{ModifierFlags::command}).encoded());
    registry.setShortcut(Shortcut(Key::l, ModifierFlags{ModifierFlags::command}), other);
    EXPECT_EQ(action.shortcut(), sequence(Qt::AltModifier, Qt::Key_2)) << "another name's change reads nothing";
    // Posting for this name rereads the defaults and shows the silently stored Super+J.
    registry.postShortcutByNameDidChange(name);
    EXPECT_EQ(action.shortcut(), sequence(Qt::MetaModifier, Qt::Key_J));
}

TEST_F(RecorderFixture, LabelledRowsLineTheirRecordersUpAndAnUnlabelledRowIsTheRecorderAlone) {
    QWidget form;
    auto* column = new QVBoxLayout(&form);
    auto* short_ = new Recorder(QStringLiteral("屏幕 1"), Name("jumpToScreen1"), environment());
    auto* long_ = new Recorder(QStringLiteral("跳转到一块很远很远的屏幕"), name, environment());
    auto* bare = new Recorder(Name("jumpToScreen3"), environment());
    for (auto* row : {short_, long_, bare}) column->addWidget(row);
    // lineUp puts every recorder at one x position, widening the short label to match the long
    // one.
    Recorder::lineUp({short_, long_, bare});
    form.show();
    // Waits until the form is exposed so that the geometry has been laid out before positions are
    // compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    EXPECT_EQ(short_->recorder()->mapTo(&form, QPoint()).x(), long_->recorder()->mapTo(&form, QPoint()).x());
    EXPECT_GT(short_->recorder()->x(), short_->label()->sizeHint().width()) << "the short label was widened";
    // A row built without a label has no QLabel at all.
    EXPECT_EQ(bare->label(), nullptr);
    EXPECT_EQ(bare->findChildren<QLabel*>().size(), 0);
    EXPECT_EQ(long_->recorder()->stringValue().toStdString(), "Alt+2");
}

TEST_F(RecorderFixture, ARowGivenAnotherNameShowsThatNamesShortcut) {
    Recorder row(name, environment());
    EXPECT_EQ(row.recorder()->stringValue().toStdString(), "Alt+2");
    registry.setShortcut(Shortcut(Key::three, ModifierFlags{ModifierFlags::option}), Name("jumpToScreen3"));
    // Switching the name shows the new name's stored shortcut at once.
    row.setShortcutName(Name("jumpToScreen3"));
    EXPECT_EQ(row.recorder()->stringValue().toStdString(), "Alt+3");
    EXPECT_EQ(row.recorder()->shortcutName().rawValue, "jumpToScreen3");
}

// Each press and release reaches the action while the window is on screen;
// hidden, it hears nothing, and shown again it hears again. Both names of the
// two forms behave alike.
TEST_F(RecorderFixture, HotKeyEventsReachAWidgetOnlyWhileItIsOnScreen) {
    using Both = ShortcutEvents* (*)(QWidget*, Name, ShortcutEvents::Action);
    using Typed = ShortcutEvents* (*)(QWidget*, EventType, Name, std::function<void()>);
    // Each form supplies both overloads under one name; the function-pointer types pick the
    // overload.
    const struct {
        const char* what;
        Both both;
        Typed typed;
    } forms[] = {
        {"attach", &ShortcutEvents::attach, &ShortcutEvents::attach},
        {"onShortcutEvent", &ShortcutEvents::onShortcutEvent, &ShortcutEvents::onShortcutEvent},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        QWidget widget;
        widget.show();
        std::vector<EventType> all;
        int downs = 0;
        // The untyped handler records every event type, and the typed one counts only key downs.
        auto* both = form.both(&widget, name, [&](EventType type) { all.push_back(type); });
        form.typed(&widget, EventType::keyDown, name, [&] { ++downs; });
        ASSERT_TRUE(both->isSubscribed());
        queue.drain();  // streams start on the main queue

        // A press and a release reach the first handler in order; only the press reaches the
        // second.
        service.press(19, kOption);
        service.release(19, kOption);
        EXPECT_EQ(all, (std::vector<EventType>{EventType::keyDown, EventType::keyUp}));
        EXPECT_EQ(downs, 1);

        widget.hide();
        // Hiding unsubscribes, so a press after the drain reaches neither handler.
        EXPECT_FALSE(both->isSubscribed());
        queue.drain();
        service.press(19, kOption);
        EXPECT_EQ(all.size(), 2u);
        EXPECT_EQ(downs, 1);

        widget.show();
        // Showing again subscribes anew, and after the drain presses are heard again.
        queue.drain();
        service.press(19, kOption);
        EXPECT_EQ(all.size(), 3u);
        EXPECT_EQ(downs, 2);
    }
}

}  // namespace
}  // namespace hotkeys::testing
