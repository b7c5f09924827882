#include "audio/AudioLog.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace lumivane {

namespace {
std::mutex& handlerLock() {
    static std::mutex lock;
    return lock;
}
std::shared_ptr<const AudioLogHandler>& currentHandler() {
    static std::shared_ptr<const AudioLogHandler> handler;
    return handler;
}
} // namespace

void setAudioLogHandler(AudioLogHandler handler) {
    auto shared = handler ? std::make_shared<const AudioLogHandler>(std::move(handler)) : nullptr;
    std::lock_guard guard(handlerLock());
    currentHandler() = std::move(shared);
}

void audioLog(std::string_view category, std::string_view message) {
    std::shared_ptr<const AudioLogHandler> handler;
    {
        std::lock_guard guard(handlerLock());
        handler = currentHandler();
    }
    if (handler) {
        (*handler)(category, message);
    } else {
        std::fprintf(stderr, "[app %.*s] %.*s\n", static_cast<int>(category.size()), category.data(),
                     static_cast<int>(message.size()), message.data());
    }
}

} // namespace lumivane
