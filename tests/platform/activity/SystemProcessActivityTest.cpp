#include "platform/activity/RecordingProcessActivity.h"
#include "platform/activity/SystemProcessActivity.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumivane {
namespace {

// Without a reachable system bus the work goes on: an activity is still given, and the reason is told.
TEST(SystemProcessActivity, AnUnreachableBusGivesAnEmptyActivityAndSaysWhy) {
    testing::TestEnvironment environment;
    const auto socket = environment.root() / "no-bus";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    std::vector<std::string> lines;
    SystemProcessActivity activity([&](const std::string& line) { lines.push_back(line); });
    auto token = activity.begin("Writing meeting notes");
    EXPECT_NE(token, nullptr);
    token.reset();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "sleep inhibitor unavailable: no system bus");
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(RecordingProcessActivity, CountsWhatWasBegunAndEnded) {
    RecordingProcessActivity activity;
    auto first = activity.begin("Writing meeting notes");
    EXPECT_EQ(activity.open(), 1);
    first.reset();
    EXPECT_EQ(activity.ended(), 1);
    EXPECT_EQ(activity.begun(), std::vector<std::string>{"Writing meeting notes"});
}

} // namespace
} // namespace lumivane

#include "support/ChildProcess.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace lumivane {
namespace {

// A stand-in logind on a private bus: answers Inhibit with one end of a pipe and keeps the other, so
// the test sees the lock end when the activity closes its descriptor.
class FakeLogind {
public:
    explicit FakeLogind(const std::string& address) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        g_main_context_push_thread_default(context_);
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        EXPECT_NE(connection_, nullptr);
        static const char* xml = "<node><interface name='org.freedesktop.login1.Manager'><method name='Inhibit'>"
                                 "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                                 "<arg type='s' direction='in'/><arg type='h' direction='out'/></method></interface></node>";
        info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable table{&FakeLogind::call, nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/org/freedesktop/login1", info_->interfaces[0], &table, this,
                                          nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.login1", 0u), nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        g_main_context_pop_thread_default(context_);
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    ~FakeLogind() {
        g_main_loop_quit(loop_);
        thread_.join();
        if (connection_) g_object_unref(connection_);
        g_dbus_node_info_unref(info_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
        if (kept_ >= 0) ::close(kept_);
    }

    std::string what;
    std::string why;
    std::string mode;
    std::atomic<bool> asked{false};
    int kept_ = -1;

    // True when every holder of the lock's descriptor has closed it.
    bool lockReleased() const {
        pollfd entry{kept_, POLLIN, 0};
        return ::poll(&entry, 1, 2000) == 1 && (entry.revents & POLLHUP);
    }

private:
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeLogind*>(data);
        const gchar *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
        self->what = what;
        self->why = why;
        self->mode = mode;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        self->kept_ = ends[0];
        GUnixFDList* list = g_unix_fd_list_new();
        const int index = g_unix_fd_list_append(list, ends[1], nullptr);
        ::close(ends[1]);
        g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", index), list);
        g_object_unref(list);
        self->asked = true;
    }

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    std::thread thread_;
};

TEST(SystemProcessActivity, HoldsALogindSleepLockUntilTheActivityEnds) {
    testing::TestEnvironment environment;
    const auto socket = environment.root() / "system_bus";
    const std::string address = "unix:path=" + socket.string();
    auto bus = testing::ChildProcess::spawn(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address, "--print-address=1"});
    ASSERT_TRUE(bus.readLine(std::chrono::seconds(10)).has_value()) << "dbus-daemon did not start";
    {
        FakeLogind logind(address);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        std::vector<std::string> lines;
        SystemProcessActivity activity([&](const std::string& line) { lines.push_back(line); });
        auto token = activity.begin("Writing meeting notes");
        ASSERT_TRUE(logind.asked.load());
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(logind.what, "sleep:idle");
        EXPECT_EQ(logind.why, "Writing meeting notes");
        EXPECT_EQ(logind.mode, "block");
        token.reset();
        EXPECT_TRUE(logind.lockReleased());
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    bus.kill(SIGTERM);
    bus.wait(std::chrono::seconds(10));
}

} // namespace
} // namespace lumivane
