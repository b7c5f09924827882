#pragma once

#include <QObject>
#include <QString>

namespace lumivane {

// The application-wide notices the menus post for the main window's views ("lumiVaneShowNotePane"
// and the others of MenuNotifications); each carries nothing but its name.
class AppBus final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    void post(const char* name);

signals:
    void posted(const QString& name);
};

} // namespace lumivane
