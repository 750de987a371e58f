#include "Hotkeys/Qt/MenuItemBinding.h"

#include <QAction>
#include <QPointer>

#include "Hotkeys/Hotkeys.h"
#include "Hotkeys/Qt/Private/ShortcutKeySequence.h"
#include "Platform/Foundation/MainQueue.h"

namespace hotkeys {
namespace {

// A menu shows what follows a tab in an item's text as the item's shortcut, in
// place of the key sequence's own text.
constexpr QChar kShortcutColumn = u'\t';

}  // namespace

void MenuItemBinding::setShortcut(QAction* item, const std::optional<Shortcut>& shortcut) {
    if (!shortcut) return show(item, QKeySequence(), {});
    show(item, ShortcutKeySequence::fromShortcut(*shortcut), shortcut->description());
}

void MenuItemBinding::showKeyEquivalent(QAction* item, const std::string& keyEquivalent, ModifierFlags modifiers) {
    if (keyEquivalent.empty()) return show(item, QKeySequence(), {});
    show(item, ShortcutKeySequence::fromKeyEquivalent(keyEquivalent, modifiers),
         Shortcut::describeKeyEquivalent(keyEquivalent, modifiers));
}

void MenuItemBinding::show(QAction* item, const QKeySequence& keys, const std::string& shown) {
    item->setShortcut(keys);
    item->setShortcutContext(Qt::WidgetShortcut);
    QString text = title(item);
    if (!shown.empty()) text += kShortcutColumn + QString::fromStdString(shown);
    item->setText(text);
}

QString MenuItemBinding::title(const QAction* item) { return item->text().section(kShortcutColumn, 0, 0); }

QString MenuItemBinding::shownShortcut(const QAction* item) { return item->text().section(kShortcutColumn, 1); }

void MenuItemBinding::setShortcut(QAction* item, const std::optional<Name>& name, Services services) {
    // Deleted at once: its observer must not hear another change, and a refresh
    // it queued holds it weakly, so a change of the old name no longer lands here.
    delete of(item);
    if (!name) return setShortcut(item, std::optional<Shortcut>());
    (new MenuItemBinding(item, *name, services))->refresh();
}

MenuItemBinding* MenuItemBinding::of(const QAction* item) {
    return item->findChild<MenuItemBinding*>(QString(), Qt::FindDirectChildrenOnly);
}

MenuItemBinding::MenuItemBinding(QAction* item, Name name, Services services)
    : QObject(item), item_(item), name_(std::move(name)) {
    // Heard on the main queue wherever the change was posted.
    auto& queue = services.mainQueue;
    changeObserver_ = services.notifications.addObserver(
        kShortcutByNameDidChange, &queue, [self = QPointer(this), &queue](const platform::Notification& notification) {
            const auto changed = changedName(notification);
            if (!self || !changed || changed->rawValue != self->name_.rawValue) return;
            // Read when the job runs, not now: the value then is the one to show.
            queue.async([self] {
                if (self) self->refresh();
            });
        });
}

void MenuItemBinding::refresh() { setShortcut(item_, loadShortcut(name_)); }

}  // namespace hotkeys
