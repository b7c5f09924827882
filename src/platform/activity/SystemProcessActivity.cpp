#include "platform/activity/SystemProcessActivity.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <unistd.h>

namespace lumivane {
namespace {

class InhibitorLock final : public ProcessActivity::Token {
public:
    explicit InhibitorLock(int descriptor) : descriptor_(descriptor) {}
    ~InhibitorLock() override {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    InhibitorLock(const InhibitorLock&) = delete;
    InhibitorLock& operator=(const InhibitorLock&) = delete;

private:
    int descriptor_;
};

class NoLock final : public ProcessActivity::Token {};

// logind answers in well under a second; a bus that does not answer must not hold up the note.
constexpr int callTimeoutMilliseconds = 3000;

} // namespace

SystemProcessActivity::SystemProcessActivity(std::function<void(const std::string&)> onUnavailable)
    : onUnavailable_(std::move(onUnavailable)) {}

std::unique_ptr<ProcessActivity::Token> SystemProcessActivity::begin(const std::string& reason) {
    const auto unavailable = [&](const char* line, GError* error) -> std::unique_ptr<Token> {
        if (error) g_error_free(error);
        if (onUnavailable_) onUnavailable_(line);
        return std::make_unique<NoLock>();
    };
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) return unavailable("sleep inhibitor unavailable: no system bus", error);
    GUnixFDList* descriptors = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "sleep:idle", "Lumivane", reason.c_str(), "block"), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds, nullptr, &descriptors, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        if (descriptors) g_object_unref(descriptors);
        return unavailable("sleep inhibitor unavailable: logind refused or did not answer", error);
    }
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    int descriptor = -1;
    if (descriptors && index >= 0) descriptor = g_unix_fd_list_get(descriptors, index, &error);
    if (descriptors) g_object_unref(descriptors);
    if (descriptor < 0) return unavailable("sleep inhibitor unavailable: no lock descriptor", error);
    return std::make_unique<InhibitorLock>(descriptor);
}

} // namespace lumivane
