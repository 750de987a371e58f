#pragma once
#include <QRect>

class QScreen;

namespace platform {

class WorkArea;

namespace QtWorkArea {

// Where a window may go on a display Qt lists, in Qt's top-left logical
// points: Qt's available geometry less the bands panels keep on the display as
// `workArea` tells them (null: Qt's available geometry alone). Qt heeds the
// window manager's work area only while there is a single display.
QRect available(const QScreen& screen, WorkArea* workArea);

}  // namespace QtWorkArea
}  // namespace platform
