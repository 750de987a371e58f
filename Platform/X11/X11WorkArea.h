#pragma once
#include "Platform/Desktop/WorkArea.h"

struct _XDisplay;

namespace platform {

// The work area after the Extended Window Manager Hints: the bands that the
// mapped clients reserve with _NET_WM_STRUT_PARTIAL (or the older
// _NET_WM_STRUT), read afresh on every call. The clients are the window
// manager's _NET_CLIENT_LIST, or the root's children where no manager keeps
// one. Unlike the manager's _NET_WORKAREA, one rectangle for the whole
// desktop, the bands say which display a panel sits on.
class X11WorkArea : public WorkArea {
public:
    // `display` belongs to the caller; null leaves every display whole.
    explicit X11WorkArea(_XDisplay* display);

    std::vector<Rect> visibleFrames(const std::vector<Rect>& displays) override;

private:
    _XDisplay* display_;
};

}  // namespace platform
