#pragma once

#include "app/Model/Published.h"
#include "core/concurrency/Executor.h"

#include <QObject>

namespace lumivane {

// Turns the model's change announcements into one queued `changed()` per event-loop turn, so widgets
// redraw once after a burst of writes and never inside a write.
class ModelNotifier final : public QObject {
    Q_OBJECT

public:
    explicit ModelNotifier(ChangeAnnouncer& announcer, QObject* parent = nullptr);

signals:
    void changed();

private:
    void announced();

    ChangeAnnouncer::Subscription subscription_;
    bool pending_ = false;
};

// The application's main executor: work runs on the Qt main thread's event loop.
class QtMainExecutor final : public MainExecutor {
public:
    explicit QtMainExecutor(QObject* context);
    void post(Work work) override;
    bool isCurrent() const override;

private:
    QObject* context_;
};

} // namespace lumivane
