#pragma once

#include "app/Model/Published.h"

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

} // namespace lumivane
