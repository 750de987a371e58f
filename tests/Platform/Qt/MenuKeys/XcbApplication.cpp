/*
 * Starts one dummy X server and one QApplication for the whole test binary through a GoogleTest
 * global environment. It gives tests the start failure, the display name and a loop runner. The
 * Session singleton holds both objects. Its startError begins as a failure and is replaced by the
 * result of start(), so a test that finds a failure skips or fails. The QApplication is built only
 * once QT_QPA_PLATFORM and DISPLAY point at the new server, and it is destroyed before the server.
 */
#include "tests/Platform/Qt/MenuKeys/XcbApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "tests/support/XorgDummyServer.h"

namespace tessivar::testing::XcbApplication {
namespace {

struct Session {
    std::unique_ptr<XorgDummyServer> server;
    platform::Failure startError = "not started";
    std::unique_ptr<QApplication> application;
};

Session& session() {
    static Session instance;
    return instance;
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        Session& current = session();
        current.server = std::make_unique<XorgDummyServer>();
        current.startError = current.server->start({{1024, 768, 0, 0}});
        if (current.startError.failed()) return;
        // Whatever the calling shell chose, these tests are about the real X11 backend.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DISPLAY", current.server->displayName().c_str(), 1);
        current.application = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        session().application.reset();
        session().server.reset();
    }

private:
    // These are static so they outlive the QApplication, which takes argc by reference.
    static inline int argc_ = 1;
    static inline char programName_[] = "qt_menu_key_tests";
    static inline char* argv_[] = {programName_, nullptr};
};

// Registering during static initialization makes GoogleTest run SetUp before the first test and
// TearDown after the last. GoogleTest owns the environment from then on.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

const platform::Failure& startError() { return session().startError; }

// This dereferences the server, so it may be called only after the environment's SetUp has created
// it.
const std::string& displayName() { return session().server->displayName(); }

bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    // Wakes the loop now and then so the deadline is seen even when nothing happens.
    QTimer tick;
    tick.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is checked before each wait, so one that is already true returns at once
    // without processing any events. With a 100 ms timeout, a condition that never holds returns
    // false after about ten timer wakeups.
    while (!condition()) {
        if (elapsed.elapsed() >= timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace tessivar::testing::XcbApplication
