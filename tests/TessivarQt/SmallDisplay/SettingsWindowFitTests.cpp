// The settings window each time it is shown is made to fit the display under the
// pointer: smaller on the small display, its full size again on the large one.
#include <gtest/gtest.h>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "SettingsWindowFixture.h"

namespace {

using Controller = tessivar::SettingsWindowController;

struct SettingsWindowOnTwoSizes : tessivar::testing::SettingsWindowFixture {
    // Shown anew (closed first, as a person does) with the pointer in the middle of the screen.
    // The offscreen platform keeps the pointer with the primary screen, in global coordinates.
    QWidget* showWithPointerOn(QScreen* screen) {
        QWidget* window = controller().settingsWindow();
        window->close();
        QCursor::setPos(QGuiApplication::primaryScreen(), screen->geometry().center());
        showWindow();
        return window;
    }
};

// The window with the room kept for the frame a window manager adds (it is not framed
// here), from where the frame's corner goes.
QRect framedGeometry(const QWidget& window) {
    return {window.pos(), window.size().grownBy(Controller::kUnframedAllowance)};
}

TEST_F(SettingsWindowOnTwoSizes, IsRefittedToTheDisplayUnderThePointerEachTimeItShows) {
    const auto screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    QScreen* large = QGuiApplication::primaryScreen();
    QScreen* small = screens.at(0) == large ? screens.at(1) : screens.at(0);
    ASSERT_LT(small->availableGeometry().height(), 400) << "the small display holds less than the whole window";

    for (QScreen* screen : {large, small, large, small}) {
        SCOPED_TRACE(screen->name().toStdString());
        const QWidget* window = showWithPointerOn(screen);
        const QRect available = screen->availableGeometry();
        EXPECT_TRUE(available.contains(framedGeometry(*window)))
            << window->width() << "x" << window->height() << " on " << available.width() << "x" << available.height();
        if (screen == large) {
            EXPECT_EQ(window->size(), QSize(620, 400)) << "its whole size where it fits";
        } else {
            EXPECT_EQ(framedGeometry(*window).size(),
                      available.size().boundedTo(QSize(620, 400).grownBy(Controller::kUnframedAllowance)))
                << "as large as the small display holds";
        }
    }
    QCursor::setPos(large, 100, 100);
}

}  // namespace
