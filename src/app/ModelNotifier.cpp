#include "app/ModelNotifier.h"

#include <QMetaObject>

namespace lumivane {

ModelNotifier::ModelNotifier(ChangeAnnouncer& announcer, QObject* parent)
    : QObject(parent), subscription_(announcer.subscribe([this] { announced(); })) {}

void ModelNotifier::announced() {
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

} // namespace lumivane
