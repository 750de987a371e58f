/*
 * Step 2's page teaches the screen-jump shortcut and lets the user try it. The constructor adds
 * three blocks, each with its own entrance style: the key caps, a title whose text names the
 * default modifier, and a test card. The card's buttons call the view's testJump and
 * openShortcutSettings. The status row under the buttons shows a hint until the view reports the
 * warp indicator, and a success line after that. render compares the view's state with what is
 * shown and rewrites the line only on a change; for every change after the first it also replays a
 * fade-in and scrolls the row into view.
 */
#include "Tessivar/Onboarding/Private/JumpTestPage.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "Tessivar/BringIntoView.h"
#include "Tessivar/Onboarding/OnboardingAppearance.h"
#include "Tessivar/Onboarding/OnboardingView.h"
#include "Tessivar/Onboarding/Private/KeyCap.h"
#include "Tessivar/Onboarding/Private/OnboardingStyle.h"
#include "Tessivar/ReadableColor.h"
#include "Tessivar/ScreenJumpNames.h"
#include "Tessivar/StatusMenu/SymbolDrawings.h"

namespace tessivar {

namespace {
using OnboardingStyle::css;
using OnboardingStyle::faded;

// Side in pixels of the symbols on both buttons and of the drawn light bulb.
constexpr int kSymbolSide = 13;
constexpr int kTextMargin = 40;
// The colour of a lit bulb, as the emoji has it.
const QColor kBulbYellow(0xF7, 0xB5, 0x00);
// The success line fades in; the hint comes back the same way.
constexpr EntranceStyle kStatusEntrance{1, {0.35, 1.0}, 0};
// The test button's gradient ends in the accent at 0.8 over the card, made to
// read under the button's white title.
QColor gradientEnd(const OnboardingAppearance& look) {
    // The accent at 0.8 is composited over the card's on-screen colour, and the result is then
    // adjusted to read against white.
    return ReadableColor::against(ReadableColor::over(faded(look.accent, 0.8), look.cardOnScreen()), Qt::white);
}
}  // namespace

JumpTestPage::JumpTestPage(OnboardingView& view, const OnboardingAppearance& look, QWidget* parent)
    : OnboardingPage(2, view, look, parent) {
    addBlock(keyCaps(), {0.1, {0.5, 0.65}, 0.1});
    addBlock(titleBlock(kTitle, 20, text(), QFont::Normal, kTextMargin), {0.9, {0.5, 0.7}, 0.25});
    addBlock(testCard(), {0.85, {0.55, 0.68}, 0.35});
}

std::string JumpTestPage::defaultModifier() {
    // The modifier is named the way the hotkeys code presents any shortcut's modifiers, so the
    // page and the settings agree.
    return hotkeys::ModifierFlags{kScreenJumpModifier}.presentableDescription();
}

// The title's body is the two fixed halves with the modifier's name between them.
std::string JumpTestPage::text() { return kTextBeforeModifier + defaultModifier() + kTextAfterModifier; }

QWidget* JumpTestPage::keyCaps() const {
    auto* caps = new QWidget;
    auto* row = new QHBoxLayout(caps);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // A PC keyboard's Alt key carries its name alone.
    row->addWidget(new KeyCap(QString::fromStdString(defaultModifier()), QString(), 55, look_));
    row->addWidget(OnboardingStyle::label("+", 20, QFont::Bold, look_.secondary));
    row->addWidget(new KeyCap(QStringLiteral("1"), OnboardingStyle::text("数字键"), 45, look_));
    return caps;
}

QWidget* JumpTestPage::testCard() {
    QFrame* card = OnboardingStyle::card(look_, 12, 10);
    card->layout()->addWidget(OnboardingStyle::label(kCaption, 12, QFont::Bold, look_.accentText));

    // %1 and %2 are the gradient's start, which is the accent, and its end from gradientEnd; the
    // gradient runs diagonally from the top-left to the bottom-right.
    testButton_ = OnboardingStyle::button(
        OnboardingStyle::text(kTestButton),
        QStringLiteral("QPushButton { color: white; border: none; border-radius: 6px; padding: 8px 16px;"
                       " font-size: 12px; font-weight: 600;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
            .arg(css(look_.accent), css(gradientEnd(look_))));
    testButton_->setIcon(SymbolDrawings::icon("sparkles", kSymbolSide, Qt::white));
    settingsButton_ = OnboardingStyle::button(
        OnboardingStyle::text(kSettingsButton),
        QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 6px; padding: 8px 16px;"
                       " font-size: 12px; font-weight: 500; background: %3; }")
            .arg(css(look_.primary), css(faded(look_.primary, 0.15)), css(faded(look_.controlBackground, 0.5))));
    settingsButton_->setIcon(SymbolDrawings::icon("keyboard", kSymbolSide, look_.primary));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(14);
    buttons->addStretch(1);
    buttons->addWidget(testButton_);
    buttons->addWidget(settingsButton_);
    buttons->addStretch(1);
    // The cast is needed because QLayout has no addLayout; it relies on the card's layout being a
    // box layout.
    static_cast<QBoxLayout*>(card->layout())->addLayout(buttons);
    // With this page as the context object, both connections end when the page is destroyed.
    connect(testButton_, &QPushButton::clicked, this, [this] { view_.testJump(); });
    connect(settingsButton_, &QPushButton::clicked, this, [this] { view_.openShortcutSettings(); });

    // statusRow sets statusRow_, status_ and hintSymbol_, which render dereferences, so it must
    // have run before the first render.
    card->layout()->addWidget(statusRow());
    return card;
}

// The hint's light bulb is drawn where no font of the desktop has the emoji,
// which would otherwise show as an empty box.
QWidget* JumpTestPage::statusRow() {
    statusRow_ = new QWidget;
    auto* row = new QHBoxLayout(statusRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // This starts with the full hint; the first render replaces it with hintText, which may drop
    // the emoji.
    status_ = OnboardingStyle::label(kHint, 11, QFont::Normal, look_.secondary);
    hintSymbol_ = new QLabel;
    hintSymbol_->setPixmap(SymbolDrawings::pixmap("lightbulb.fill", kSymbolSide, kBulbYellow));
    // When the status font cannot draw the emoji, the drawn bulb stands in for it.
    drawsHintEmoji_ = OnboardingStyle::hasEveryGlyph(status_->font(), OnboardingStyle::text(kHintEmoji));
    row->addStretch(1);
    row->addWidget(hintSymbol_);
    row->addWidget(status_);
    row->addStretch(1);
    return statusRow_;
}

QString JumpTestPage::hintText() const {
    const QString hint = OnboardingStyle::text(kHint);
    // Without the glyph, the emoji prefix is cut by its length in UTF-16 units, and trimmed()
    // removes the space that followed it.
    return drawsHintEmoji_ ? hint : hint.mid(OnboardingStyle::text(kHintEmoji).size()).trimmed();
}

void JumpTestPage::render() {
    OnboardingPage::render();
    const bool success = view_.showWarpIndicator();
    // An empty optional never equals a bool, so the first render always writes the line.
    if (shownSuccess_ == success) return;
    // This is false only on the first render, which sets the line without an animation or a
    // scroll.
    const bool changing = shownSuccess_.has_value();
    shownSuccess_ = success;
    status_->setText(success ? OnboardingStyle::text(kSuccess) : hintText());
    // The bulb shows only beside the hint, and only where the font cannot draw the emoji itself.
    hintSymbol_->setVisible(!success && !drawsHintEmoji_);
    status_->setFont(OnboardingStyle::font(status_->font(), 11, success ? QFont::Medium : QFont::Normal));
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, success ? look_.success : look_.secondary);
    status_->setPalette(palette);
    if (!changing) return;
    // The entrance is created on the first change and reused for later ones.
    if (!statusEntrance_) statusEntrance_ = new Entrance(statusRow_, kStatusEntrance);
    // Hiding and then showing restarts the fade from its beginning on every change.
    statusEntrance_->setShown(false);
    statusEntrance_->setShown(true);
    // After a test jump the pointer is on another display, where the wheel
    // cannot reach a line below the visible part of a small window.
    bringIntoView(*statusRow_);
}

}  // namespace tessivar
