#pragma once

#include "app/LumivaneApp/MenuEntry.h"

#include <QObject>

#include <functional>
#include <vector>

class QMenu;
class QMenuBar;
class QAction;

namespace lumivane {

// Fills `menu` with actions for `entries`, replacing what it held. Actions run their entry's
// `perform`, and carry the entry's id as their object name.
void populateMenu(QMenu* menu, const std::vector<MenuEntry>& entries);
QAction* findAction(QMenu* menu, const QString& id);

// Keeps a menu bar equal to what `build` decides, rebuilding it on request. Menus keep their place
// in the bar (and their shortcuts keep working); only their actions are replaced.
class MenuBarBinder final : public QObject {
    Q_OBJECT

public:
    MenuBarBinder(QMenuBar* bar, std::function<std::vector<Menu>()> build, QObject* parent = nullptr);

    void rebuild();
    QMenu* menu(const QString& id) const;

private:
    QMenuBar* bar_;
    std::function<std::vector<Menu>()> build_;
};

// The same for one menu (the tray's).
class MenuBinder final : public QObject {
    Q_OBJECT

public:
    MenuBinder(QMenu* menu, std::function<std::vector<MenuEntry>()> build, QObject* parent = nullptr);
    void rebuild();

private:
    QMenu* menu_;
    std::function<std::vector<MenuEntry>()> build_;
};

} // namespace lumivane
