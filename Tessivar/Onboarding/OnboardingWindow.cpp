/*
 * Builds the onboarding's frameless, always-on-top window and keeps its size and rounded mask in
 * step. The constructor picks an appearance from the environment's defaults and the application
 * palette. It creates the view with a finish callback that reaches the window only through a
 * QPointer, and lays out a single card that fills the window. The view's change handler re-renders
 * that card. centerOnMouseScreen turns every screen into global desktop coordinates, lets
 * OnboardingPlacement choose a frame, and converts the result back before sizing and moving. Every
 * close reports the stored finish flag to the owner's handler.
 */
#include "Tessivar/Onboarding/OnboardingWindow.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

#include "Platform/Qt/QtDesktopSpace.h"
#include "Platform/Qt/QtWorkArea.h"
#include "Tessivar/ChineseFace.h"
#include "Tessivar/Onboarding/Private/OnboardingCard.h"
#include "Tessivar/Onboarding/Private/OnboardingPlacement.h"

namespace tessivar {

namespace {
// The card's rounded shape. The window is cut to it rather than drawn on a
// see-through backing, so the corners are the same with or without a compositor.
QRegion cardShape(const QSize& size) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), OnboardingWindow::kCornerRadius, OnboardingWindow::kCornerRadius);
    // The rounded path is flattened to a polygon, because a QRegion mask is built from whole
    // pixels and cannot hold curves.
    return QRegion(path.toFillPolygon().toPolygon());
}
}  // namespace

OnboardingWindow::OnboardingWindow(OnboardingEnvironment environment, std::weak_ptr<AppActions> app, OnClose onClose)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      onCloseHandler_(std::move(onClose)),
      appearance_(OnboardingAppearance::choose(environment.defaults, QGuiApplication::palette())) {
    // The view holds the window weakly: a request after the window went does nothing.
    view_ = std::make_unique<OnboardingView>(environment, std::move(app), [self = QPointer(this)](bool didFinish) {
        if (self) self->finishFromView(didFinish);
    });
    setWindowTitle(QString::fromUtf8(kTitle));
    setFont(withChineseFace(font()));
    setPalette(appearance_.palette());
    // Called before the layout exists so the mask matches the card from the start; later sizing
    // also goes through resizeCard, which keeps the size and the mask together.
    resizeCard({kWidth, kHeight});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    card_ = new OnboardingCard(*view_, appearance_);
    layout->addWidget(card_);
    // This is installed only after card_ exists, so any change the view reports always has a card
    // to render.
    view_->setChangeHandler([this] { card_->render(); });
}

OnboardingWindow::~OnboardingWindow() = default;

void OnboardingWindow::centerOnMouseScreen(platform::WorkArea* workArea) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without screens or a primary screen, the window keeps its current size and place.
    if (screens.isEmpty() || !primary) return;
    const auto space = platform::QtDesktopSpace::current();
    std::vector<OnboardingPlacement::Display> displays;
    for (const QScreen* screen : screens) {
        displays.push_back(
            {space.toGlobal(screen->geometry()), space.toGlobal(platform::QtWorkArea::available(*screen, workArea))});
    }
    // The primary screen's index is where the placement falls back when the pointer is on no
    // display; the result may be empty, and then nothing moves.
    const auto frame = OnboardingPlacement::frame(displays, static_cast<std::size_t>(screens.indexOf(primary)),
                                                  space.toGlobal(QCursor::pos()), {kWidth, kHeight});
    if (!frame) return;
    // Placement works in global desktop coordinates, and the frame is turned back into Qt's
    // top-left coordinates before it is applied.
    const QRect topLeft = space.toTopLeft(*frame);
    // A visible area smaller than 640 x 460 shrinks the card and recuts its mask to the new size.
    resizeCard(topLeft.size());
    move(topLeft.topLeft());
}

void OnboardingWindow::resizeCard(const QSize& size) {
    setFixedSize(size);
    setMask(cardShape(size));
}

void OnboardingWindow::finishFromView(bool didFinish) {
    // Stored before close() so closeEvent can report it; a close that does not come through here
    // reports the last stored value, which is false by default.
    didFinishOrSkip_ = didFinish;
    close();
}

// Every close tells the owner, whoever asked for it.
void OnboardingWindow::closeEvent(QCloseEvent* event) {
    // The base handling runs first, and only then is the owner told.
    QWidget::closeEvent(event);
    if (onCloseHandler_) onCloseHandler_(didFinishOrSkip_);
}

}  // namespace tessivar
