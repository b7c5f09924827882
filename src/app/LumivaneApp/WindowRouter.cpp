#include "app/LumivaneApp/WindowRouter.h"

namespace lumivane {

WindowRouter::~WindowRouter() {
    for (auto& [id, window] : windows_)
        delete window.data();
}

void WindowRouter::registerWindow(const QString& id, Factory factory) {
    factories_[id] = std::move(factory);
}

QWidget* WindowRouter::open(const QString& id) {
    QWidget* target = window(id);
    if (!target) {
        const auto factory = factories_.find(id);
        if (factory == factories_.end())
            return nullptr;
        target = factory->second();
        windows_[id] = target;
        emit windowCreated(id, target);
    }
    if (target->isMinimized())
        target->showNormal();
    else
        target->show();
    target->raise();
    // Wayland may refuse focus without an activation token; the window is shown either way.
    target->activateWindow();
    return target;
}

QWidget* WindowRouter::window(const QString& id) const {
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.data();
}

} // namespace lumivane
