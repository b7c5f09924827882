#include "core/Processing/ProcessingDiagnostics.h"

#include <syslog.h>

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
std::string& prefixSlot() {
    static std::string prefix = "org.lumivane";
    return prefix;
}
void syslogLine(SystemLogLevel level, const std::string& subsystem, const std::string& category,
                const std::string& line) {
    // No openlog: the identity is process-wide and belongs to the program.
    ::syslog((level == SystemLogLevel::error ? LOG_ERR : LOG_NOTICE) | LOG_USER, "%s [%s] %s", subsystem.c_str(),
             category.c_str(), line.c_str());
}
SystemLog& systemLogSlot() {
    static SystemLog log = syslogLine;
    return log;
}
} // namespace

void setSystemLogPrefix(std::string prefix) {
    std::lock_guard guard(lock());
    prefixSlot() = std::move(prefix);
}

void setSystemLog(SystemLog log) {
    std::lock_guard guard(lock());
    systemLogSlot() = log ? std::move(log) : SystemLog(syslogLine);
}

void note(SystemLogLevel level, const std::string& line) {
    SystemLog log;
    std::string subsystem;
    {
        std::lock_guard guard(lock());
        log = systemLogSlot();
        subsystem = prefixSlot() + ".app";
    }
    log(level, subsystem, "note-writing", line);
    send(line);
}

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
