#include "app/LumivaneApp/QtMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace lumivane {

namespace {

void addEntry(QMenu* menu, const MenuEntry& entry) {
    switch (entry.kind) {
    case MenuEntry::Kind::separator:
        menu->addSeparator()->setObjectName(QString::fromStdString(entry.id));
        return;
    case MenuEntry::Kind::submenu: {
        auto* submenu = menu->addMenu(QString::fromStdString(entry.title));
        submenu->setObjectName(QString::fromStdString(entry.id));
        submenu->menuAction()->setObjectName(QString::fromStdString(entry.id));
        submenu->setEnabled(entry.enabled);
        for (const auto& child : entry.children)
            addEntry(submenu, child);
        return;
    }
    case MenuEntry::Kind::action:
        break;
    }
    auto* action = menu->addAction(QString::fromStdString(entry.title));
    action->setObjectName(QString::fromStdString(entry.id));
    if (!entry.shortcut.empty())
        action->setShortcut(QKeySequence(QString::fromStdString(entry.shortcut), QKeySequence::PortableText));
    action->setEnabled(entry.enabled);
    if (entry.checked) {
        action->setCheckable(true);
        action->setChecked(*entry.checked);
    }
    if (!entry.toolTip.empty())
        action->setToolTip(QString::fromStdString(entry.toolTip));
    if (entry.perform) {
        // Queued: the command may change the model, which rebuilds this menu and deletes this action.
        QObject::connect(action, &QAction::triggered, menu, [perform = entry.perform] { perform(); },
                         Qt::QueuedConnection);
    }
}

} // namespace

void populateMenu(QMenu* menu, const std::vector<MenuEntry>& entries) {
    const auto old = menu->actions();
    for (auto* action : old) {
        menu->removeAction(action);
        // Submenus and actions live as children of this menu.
        if (auto* submenu = action->menu())
            submenu->deleteLater();
        if (action->parent() == menu)
            action->deleteLater();
    }
    menu->setToolTipsVisible(true);
    for (const auto& entry : entries)
        addEntry(menu, entry);
}

QAction* findAction(QMenu* menu, const QString& id) {
    for (auto* action : menu->actions()) {
        if (action->objectName() == id)
            return action;
        if (auto* submenu = action->menu())
            if (auto* found = findAction(submenu, id))
                return found;
    }
    return nullptr;
}

MenuBarBinder::MenuBarBinder(QMenuBar* bar, std::function<std::vector<Menu>()> build, QObject* parent)
    : QObject(parent), bar_(bar), build_(std::move(build)) {
    rebuild();
}

QMenu* MenuBarBinder::menu(const QString& id) const {
    return bar_->findChild<QMenu*>(id, Qt::FindDirectChildrenOnly);
}

void MenuBarBinder::rebuild() {
    const auto menus = build_();
    for (const auto& description : menus) {
        const auto id = QString::fromStdString(description.id);
        QMenu* target = menu(id);
        if (!target) {
            target = new QMenu(QString::fromStdString(description.title), bar_);
            target->setObjectName(id);
            bar_->addMenu(target);
        }
        target->setTitle(QString::fromStdString(description.title));
        populateMenu(target, description.entries);
    }
}

MenuBinder::MenuBinder(QMenu* menu, std::function<std::vector<MenuEntry>()> build, QObject* parent)
    : QObject(parent), menu_(menu), build_(std::move(build)) {
    rebuild();
}

void MenuBinder::rebuild() {
    populateMenu(menu_, build_());
}

} // namespace lumivane
