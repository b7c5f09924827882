#include "app/ModelNotifier.h"

#include <QMetaObject>
#include <QThread>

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

QtMainExecutor::QtMainExecutor(QObject* context) : context_(context) {}

void QtMainExecutor::post(Work work) {
    QMetaObject::invokeMethod(
        context_, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

bool QtMainExecutor::isCurrent() const {
    return QThread::currentThread() == context_->thread();
}

} // namespace lumivane
