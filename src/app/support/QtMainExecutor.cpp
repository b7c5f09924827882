#include "app/support/QtMainExecutor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace lumivane {

QtMainExecutor& QtMainExecutor::shared() {
    static QtMainExecutor executor;
    return executor;
}

void QtMainExecutor::post(Work work) {
    auto* application = QCoreApplication::instance();
    if (application == nullptr)
        return; // the application is gone: nothing is left to update
    QMetaObject::invokeMethod(
        application, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

bool QtMainExecutor::isCurrent() const {
    auto* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

} // namespace lumivane
