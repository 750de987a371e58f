#pragma once

class QWidget;

namespace tessivar {

// Scrolls every scroll area `widget` lies in, the innermost first, until the
// widget shows whole (as far as each area's visible part holds it). A window
// cut to a small display scrolls its content, and a line that appears or
// changes because of what the user did must not stay below its visible part:
// they would see their click do nothing.
//
// It runs on the next turn of the event loop, once the layouts have taken in
// the change (a widget just added to a layout is shown and placed only then),
// and not before the pointer's buttons are up.
void bringIntoView(QWidget& widget);

}  // namespace tessivar
