/*
 * Provides the general settings pane: two check boxes and an effect picker backed by
 * GeneralSettingsModel. Each user action is passed to the model, and render then reads every
 * control's state back from the model under signal blockers. The login item's status is re-read
 * from the system each time the pane is shown, before rendering.
 */
#include "Tessivar/Settings/Private/GeneralSettingsView.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

#include "Tessivar/Settings/Private/SettingsStyle.h"
#include "Tessivar/Settings/Private/WrappingRow.h"

namespace tessivar {

using SettingsStyle::text;

GeneralSettingsView::GeneralSettingsView(platform::UserDefaults& defaults, platform::LoginItem& loginItem,
                                         QWidget* parent)
    : QWidget(parent), model_(defaults, loginItem) {
    auto* layout = SettingsStyle::paneLayout(this);

    auto* general = SettingsStyle::section("通用设置", this);
    launchAtLogin_ = new QCheckBox(text("登录时自动启动"));
    rememberPosition_ = new QCheckBox(text("记住各屏幕光标位置"));
    general->layout()->addWidget(launchAtLogin_);
    general->layout()->addWidget(rememberPosition_);
    layout->addWidget(general);

    auto* effects = SettingsStyle::section("视觉效果", this);
    auto* picker = new QWidget;
    auto* pickerRow = new WrappingRow(picker);
    pickerRow->addWidget(new QLabel(text("定位动效样式")));
    effect_ = new QComboBox;
    // Each choice shows its title, and its tag is kept as item data; the tag is what gets stored
    // and looked up.
    for (const auto& choice : GeneralSettingsModel::kEffectChoices) {
        effect_->addItem(text(choice.title), text(choice.tag));
    }
    pickerRow->addWidget(effect_);
    effects->layout()->addWidget(picker);
    auto* caption = SettingsStyle::label(text(kCaption), 11, 0, true);
    caption->setWordWrap(true);
    effects->layout()->addWidget(caption);
    layout->addWidget(effects);
    layout->addStretch();

    // The launch switch shows what the login item reports afterwards, not the click.
    connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool on) {
        model_.setLaunchAtLogin(on);
        render();
    });
    connect(rememberPosition_, &QCheckBox::clicked, this, [this](bool on) {
        model_.setRememberLastPosition(on);
        render();
    });
    connect(effect_, &QComboBox::activated, this, [this](int index) {
        // The stored value is the item's tag, not the title the user sees.
        model_.setVisualEffectType(effect_->itemData(index).toString().toStdString());
        render();
    });
    // The controls are filled at once; the login state is refreshed again when the pane is shown.
    render();
}

void GeneralSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The refresh comes before render, so the switch shows the item's status as it is now, even if
    // it changed outside this pane.
    model_.refreshLaunchAtLogin();
    render();
}

// A stored effect that is none of the choices leaves the picker without one.
void GeneralSettingsView::render() {
    // While the blockers live, setting the controls emits none of their signals.
    const QSignalBlocker blockLaunch(launchAtLogin_);
    const QSignalBlocker blockRemember(rememberPosition_);
    launchAtLogin_->setChecked(model_.launchAtLogin());
    rememberPosition_->setChecked(model_.rememberLastPosition());
    effect_->setCurrentIndex(effect_->findData(QString::fromStdString(model_.visualEffectType())));
}

}  // namespace tessivar
