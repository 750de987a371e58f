#include "Tessivar/BringIntoView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QWidget>

namespace tessivar {

namespace {

// A layout that changes asks its parent's to follow with a request of its own,
// one level at a time: every such request runs first, so that the widget is
// measured where it will stay.
void scrollAreasTo(QWidget& widget) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget* above = widget.parentWidget(); above; above = above->parentWidget()) {
        if (auto* scroller = qobject_cast<QScrollArea*>(above)) scroller->ensureWidgetVisible(&widget);
    }
}

// Queued after whatever the change queued (a new widget's showing among it);
// dropped with the widget.
void queueScroll(QWidget& widget) {
    QMetaObject::invokeMethod(
        &widget, [target = &widget] { scrollAreasTo(*target); }, Qt::QueuedConnection);
}

// Holds the scroll until the last button is up. A press can change a line (a
// field records from the press on): scrolled while the button is held, the
// widget would move out from under the pointer, and the release would land
// beside it, which a field takes as a click elsewhere that ends recording.
class ScrollAfterRelease : public QObject {
public:
    explicit ScrollAfterRelease(QWidget& widget) : QObject(&widget), widget_(widget) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton) return false;
        qApp->removeEventFilter(this);
        queueScroll(widget_);
        deleteLater();
        return false;
    }

private:
    QWidget& widget_;
};

}  // namespace

void bringIntoView(QWidget& widget) {
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        new ScrollAfterRelease(widget);
        return;
    }
    queueScroll(widget);
}

}  // namespace tessivar
