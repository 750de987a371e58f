/*
 * Builds the harness. Members are constructed in declaration order, so the defaults file in the
 * temporary directory and every fake exist before cursorHiding, effects and jumps, which take
 * them, and before the app. The app receives `services` three times, as hotkey registry, status
 * menu and window opener. It also receives callbacks that count terminations and note the launch
 * lines.
 */
#include "AppHarness.h"

#include <algorithm>

namespace tessivar::testing {

AppHarness::AppHarness()
    : defaults(directory.path() / "defaults.json"),
      cursorHiding({defaults, desktop, hider, queue}),
      effects({defaults, desktop, queue, overlays, cursorHiding, &pointerPictures}),
      jumps({defaults, desktop, cursorHiding, effects}) {
    // Right starts where Left ends (x = 1920) and has backing scale 2.0.
    useScreens({platform::makeScreen(11, "Left", {{0, 0}, {1920, 1080}}),
                platform::makeScreen(22, "Right", {{1920, 0}, {1920, 1080}}, 2.0)});
    desktop.mouse = {100, 100};
    // The last callback overwrites the -1 in launchLinesAtPrepare with the count of launch lines
    // logged when it runs.
    app = TessivarApp::create({defaults, notifications, queue, desktop, jumps, cursorHiding, analytics,
                               [this] { ++terminations; }, &services, &services, &services,
                               [this] { launchLinesAtPrepare = countLogged("Tessivar 已启动"); }});
}

// Counts lines that contain `text`, not occurrences: a line holding it twice counts once.
long AppHarness::countLogged(const std::string& text) const {
    const auto lines = logs.lines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace tessivar::testing
