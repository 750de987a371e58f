/*
 * Builds the settings window's content: a sidebar of panes and a detail column with back and
 * forward buttons above the current pane, held in a LockedSplitter. Navigation state lives in
 * history_. A sidebar choice, a toolbar click or a notification asking for the shortcuts pane each
 * changes history_ and then calls render. render syncs the sidebar selection and the button
 * states, and replaces the pane only when the selected pane differs from the one shown. Resizing
 * narrows the sidebar as the view narrows.
 */
#include "Tessivar/Settings/Private/SettingsView.h"

#include <QBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "Tessivar/Settings/Private/AboutSettingsView.h"
#include "Tessivar/Settings/Private/GeneralSettingsView.h"
#include "Tessivar/Settings/Private/LockedSplitter.h"
#include "Tessivar/Settings/Private/SettingsStyle.h"
#include "Tessivar/Settings/Private/ShortcutSettingsView.h"
#include "Tessivar/StatusMenu/SymbolIcons.h"

namespace tessivar {

namespace {
// The desktop theme's icon for a symbol, or Qt's own where the theme has none.
QIcon symbolIcon(const char* symbol, QStyle::StandardPixmap fallback, const QStyle* style) {
    // The icon is drawn in the style's standard text colour; a null result means the theme has no
    // such symbol.
    const QIcon themed = SymbolIcons::icon(symbol, style->standardPalette().color(QPalette::Text));
    return themed.isNull() ? style->standardIcon(fallback) : themed;
}
}  // namespace

SettingsView::SettingsView(SettingsEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
    // The height is fixed, and the width can range from kMinimumWidth to kWidth.
    setMinimumSize(kMinimumWidth, kHeight);
    setMaximumSize(kWidth, kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new LockedSplitter(this);
    splitter_->addWidget(makeSidebar());
    splitter_->addWidget(makeDetail());
    splitter_->setStretchFactor(1, 1);
    layout->addWidget(splitter_);
    // Notifications are delivered through mainQueue, and the QPointer drops any that arrive after
    // the view is gone.
    selectShortcutsObserver_ = environment_.notifications.addObserver(
        kSelectShortcutsPane, &environment_.mainQueue, [self = QPointer(this)](const platform::Notification&) {
            if (self) self->navigate(SettingsPane::shortcuts);
        });
    render();
}

QWidget* SettingsView::makeSidebar() {
    sidebar_ = new QListWidget;
    sidebar_->setFixedWidth(kSidebarWidth);
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setSpacing(2);
    sidebar_->setIconSize(QSize(16, 16));
    const QColor symbolColor = sidebar_->palette().color(QPalette::Text);
    // Rows follow kAllSettingsPanes, and render uses a pane's enum value as its row, so both
    // orders must match.
    for (const SettingsPane pane : kAllSettingsPanes) {
        sidebar_->addItem(new QListWidgetItem(SymbolIcons::icon(std::string(symbolName(pane)), symbolColor),
                                              SettingsStyle::text(title(pane))));
    }
    // A choice navigates; a cleared selection (Ctrl-click) is put back.
    connect(sidebar_, &QListWidget::itemSelectionChanged, this, [this] {
        const auto selected = sidebar_->selectedItems();
        if (!selected.isEmpty())
            return navigate(kAllSettingsPanes[static_cast<std::size_t>(sidebar_->row(selected[0]))]);
        // An empty selection is not navigation; render selects the current pane's row again.
        render();
    });
    return sidebar_;
}

QWidget* SettingsView::makeDetail() {
    auto* detail = new QWidget;
    detailLayout_ = new QVBoxLayout(detail);
    detailLayout_->setContentsMargins(0, 0, 0, 0);
    detailLayout_->setSpacing(0);
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(6, 4, 6, 4);
    back_ = new QToolButton;
    back_->setIcon(symbolIcon("chevron.backward", QStyle::SP_ArrowBack, style()));
    forward_ = new QToolButton;
    forward_->setIcon(symbolIcon("chevron.forward", QStyle::SP_ArrowForward, style()));
    for (QToolButton* button : {back_, forward_}) {
        // Toolbar buttons, clicked and not tabbed to, as in a browser.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        toolbar->addWidget(button);
    }
    toolbar->addStretch();
    detailLayout_->addLayout(toolbar);
    connect(back_, &QToolButton::clicked, this, [this] {
        history_.goBack();
        render();
    });
    connect(forward_, &QToolButton::clicked, this, [this] {
        history_.goForward();
        render();
    });
    return detail;
}

QWidget* SettingsView::makePane(SettingsPane pane) {
    switch (pane) {
    // The shortcuts pane gets the whole environment, while the about pane gets only the bundle.
    case SettingsPane::shortcuts: return new ShortcutSettingsView(environment_);
    case SettingsPane::about: return new AboutSettingsView(environment_.bundle);
    case SettingsPane::general: break;
    }
    // general leaves the switch and reaches this return, so the function returns a pane for every
    // enum value.
    return new GeneralSettingsView(environment_.defaults, environment_.loginItem);
}

void SettingsView::navigate(SettingsPane pane) {
    history_.navigate(pane);
    render();
}

int SettingsView::sidebarWidth(int viewWidth) {
    // Each pixel the view is narrower than kWidth takes one pixel off the sidebar; for example, a
    // view 30 px narrower than kWidth gets a sidebar 30 px narrower than kSidebarWidth, but never
    // narrower than kNarrowSidebarWidth.
    return std::clamp(kSidebarWidth - (kWidth - viewWidth), kNarrowSidebarWidth, kSidebarWidth);
}

void SettingsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int sidebar = sidebarWidth(width());
    sidebar_->setFixedWidth(sidebar);
    // The divider does not follow a sidebar that narrows: it is put beside it.
    splitter_->setSizes({sidebar, width() - sidebar});
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    history_.handleAppear(environment_.defaults);
    render();
}

// A pane is made anew each time it is chosen, so it reads the displays and
// the settings as they are then.
void SettingsView::render() {
    const SettingsPane selected = history_.selectedPane();
    {
        const QSignalBlocker blocker(sidebar_);
        // Blocked so that setting the row does not fire itemSelectionChanged and navigate again,
        // which would add another step to the history.
        sidebar_->setCurrentRow(static_cast<int>(selected));
    }
    // The buttons are updated even when the pane stays, since going back or forward can change
    // what is possible without changing the pane.
    back_->setEnabled(history_.canGoBack());
    forward_->setEnabled(history_.canGoForward());
    // Keeping the same pane leaves its widgets and their state untouched.
    if (shownPane_ == selected) return;
    if (pane_) {
        // Hidden at once (a recorder on it stops recording); it may be the
        // sender of what led here, so it goes later.
        pane_->hide();
        detailLayout_->removeWidget(pane_);
        pane_->deleteLater();
    }
    pane_ = makePane(selected);
    // A stretch of 1 lets the pane fill the space below the toolbar.
    detailLayout_->addWidget(pane_, 1);
    shownPane_ = selected;
}

}  // namespace tessivar
