#pragma once
#include <QApplication>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Platform/Foundation/Failure.h"
#include "tests/support/XorgDummyServer.h"

namespace tessivar::testing {

// A Qt application on the xcb platform at scale 1, connected to a private
// server laid out as the monitors given. Qt allows one application at a time,
// so a suite makes it in its set-up and ends it in its tear-down.
class XcbApplication {
public:
    // Answers why the server could not start; the application is made only once it has.
    platform::Failure start(const std::vector<MonitorGeometry>& monitors) {
        server_ = std::make_unique<XorgDummyServer>();
        if (auto error = server_->start(monitors); error.failed()) return error;
        // Whatever the calling shell chose (the test script picks offscreen),
        // these suites are about the real X11 backend at scale 1.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DISPLAY", server_->displayName().c_str(), 1);
        unsetenv("QT_SCALE_FACTOR");
        unsetenv("QT_SCREEN_SCALE_FACTORS");
        application_ = std::make_unique<QApplication>(argc_, argv_);
        return std::nullopt;
    }
    void stop() {
        application_.reset();
        server_.reset();
    }
    const XorgDummyServer& server() const { return *server_; }

private:
    int argc_ = 1;
    char programName_[13] = "x11_qt_tests";
    char* argv_[2] = {programName_, nullptr};
    std::unique_ptr<XorgDummyServer> server_;
    std::unique_ptr<QApplication> application_;
};

}  // namespace tessivar::testing
