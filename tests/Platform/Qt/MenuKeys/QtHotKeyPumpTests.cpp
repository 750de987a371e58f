/*
 * Checks that hot-key events from an X11HotKeyService reach a handler when nothing but the Qt
 * event loop runs, with a QtHotKeyPump built on the service. SetUp connects an XTest keyboard and
 * the service to the shared XcbApplication server, installs a handler that records each event
 * kind, subscribes it to presses and releases, registers Option-1, and only then creates the pump.
 * Each test taps Alt+1 and spins the loop until exactly one press and one release are recorded.
 * TearDown destroys the pump before the service it was built from.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Qt/QtHotKeyPump.h"
#include "Platform/X11/X11HotKeyService.h"
#include "tests/Platform/Qt/MenuKeys/XcbApplication.h"
#include "tests/support/X11Requirement.h"
#include "tests/support/XTestKeyboard.h"

namespace tessivar::testing {
namespace {

// Fixed half of every hot-key ID registered here. The other half is the key code itself, as
// registerKey shows.
constexpr std::uint32_t kSignature = 0x53534B53;
constexpr std::uint32_t kKey1 = 18;
// Never typed. It is only registered mid-test, to force a round trip to the server.
constexpr std::uint32_t kKey3 = 20;
// The modifier mask of every registration here. The tests type it as Alt_L.
constexpr std::uint32_t kOption = 0x800;

// A hot-key service on the application's server whose events only the Qt
// event loop, through the pump, gets going.
class QtHotKeyPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (XcbApplication::startError().failed()) TESSIVAR_SKIP_OR_FAIL_WITHOUT_X11(*XcbApplication::startError());
        keyboard_ = std::make_unique<XTestKeyboard>(XcbApplication::displayName());
        ASSERT_TRUE(keyboard_->isReady());
        service_ = std::make_unique<platform::X11HotKeyService>(XcbApplication::displayName().c_str());
        platform::EventHandlerRef handler = 0;
        ASSERT_EQ(service_->installEventHandler(
                      [this](const platform::KeyboardEvent& event) {
                          // Only the kind is kept, so the tests compare the order and count of
                          // presses and releases, not which key was pressed.
                          kinds_.push_back(event.kind);
                          return platform::noErr;
                      },
                      &handler),
                  platform::noErr);
        ASSERT_EQ(service_->addEventTypes(handler, {{platform::kEventClassKeyboard, platform::kEventHotKeyPressed},
                                                    {platform::kEventClassKeyboard, platform::kEventHotKeyReleased}}),
                  platform::noErr);
        ASSERT_EQ(registerKey(kKey1), platform::noErr);
        pump_ = std::make_unique<platform::QtHotKeyPump>(*service_);
    }
    void TearDown() override {
        pump_.reset();
        service_.reset();
        keyboard_.reset();
    }

    // Using the key as the ID's second field gives each registration its own ID. The ref is
    // dropped because these tests never unregister.
    platform::OSStatus registerKey(std::uint32_t key) {
        platform::EventHotKeyRef ref = 0;
        return service_->registerHotKey(key, kOption, {kSignature, key}, &ref);
    }

    // One tap must give exactly this sequence. A repeat or an extra event makes the == comparison
    // fail.
    const std::vector<std::uint32_t> kPressAndRelease{platform::kEventHotKeyPressed, platform::kEventHotKeyReleased};

    std::unique_ptr<XTestKeyboard> keyboard_;
    std::unique_ptr<platform::X11HotKeyService> service_;
    std::unique_ptr<platform::QtHotKeyPump> pump_;
    std::vector<std::uint32_t> kinds_;
};

TEST_F(QtHotKeyPumpTest, TheEventLoopDeliversAHotKey) {
    keyboard_->tap({"Alt_L", "1"});

    // Nothing else reads the service here, so only the pump can move the events to the handler
    // while runUntil spins.
    EXPECT_TRUE(XcbApplication::runUntil([&] { return kinds_ == kPressAndRelease; }));
}

TEST_F(QtHotKeyPumpTest, EventsXlibAlreadyReadAreDeliveredToo) {
    keyboard_->tap({"Alt_L", "1"});
    // Registering waits for the server's answer, and Xlib reads the key events
    // queued before it off the socket on the way.
    ASSERT_EQ(registerKey(kKey3), platform::noErr);
    // Establishes this test's precondition: the key events already sit in Xlib's own queue, so no
    // new data for them arrives on the socket, and the pump must deliver them anyway.
    ASSERT_TRUE(service_->hasQueuedEvents());

    EXPECT_TRUE(XcbApplication::runUntil([&] { return kinds_ == kPressAndRelease; }));
}

}  // namespace
}  // namespace tessivar::testing
