#include "app/LumivaneApp/AppBus.h"

namespace lumivane {

void AppBus::post(const char* name) {
    emit posted(QString::fromLatin1(name));
}

} // namespace lumivane
