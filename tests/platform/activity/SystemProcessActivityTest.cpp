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
