#include "core/Processing/ProcessingDiagnostics.h"

#include <mutex>

namespace lumivane::ProcessingDiagnostics {
namespace {
std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(const std::string&)>& slot() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
} // namespace

void setSink(std::function<void(const std::string&)> sink) {
    std::lock_guard guard(lock());
    slot() = std::move(sink);
}

bool isSet() {
    std::lock_guard guard(lock());
    return static_cast<bool>(slot());
}

void send(const std::string& line) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard guard(lock());
        sink = slot();
    }
    if (sink) sink(line);
}

} // namespace lumivane::ProcessingDiagnostics
