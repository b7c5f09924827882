#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

namespace lumivane {

// Opens the application's single-instance windows by identifier ("main", "voice-history",
// "settings"): made on first use, then shown, raised and activated. A window closed by the user is
// only hidden, so opening it again brings the same one back.
class WindowRouter final : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<QWidget*()>;

    using QObject::QObject;
    ~WindowRouter() override;

    void registerWindow(const QString& id, Factory factory);
    // Shows the window (making it when needed) and brings it to the front. Null for an unknown id.
    QWidget* open(const QString& id);
    // The window when it has been made.
    QWidget* window(const QString& id) const;

signals:
    void windowCreated(const QString& id, QWidget* window);

private:
    std::map<QString, Factory> factories_;
    std::map<QString, QPointer<QWidget>> windows_;
};

} // namespace lumivane
