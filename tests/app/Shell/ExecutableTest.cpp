#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

namespace lumivane {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::TestEnvironment;

ChildProcess::Options appOptions(bool quitAfterLaunch) {
    ChildProcess::Options options;
    options.environment["QT_QPA_PLATFORM"] = "offscreen";
    options.environment["LUMIVANE_TEST_PROCESS"] = "1";
    if (quitAfterLaunch)
        options.environment["LUMIVANE_QUIT_AFTER_LAUNCH"] = "1";
    return options;
}

TEST(LumivaneExecutable, StartsAndQuitsCleanly) {
    TestEnvironment environment;
    auto app = ChildProcess::spawn({LUMIVANE_EXECUTABLE}, appOptions(true));
    const auto status = app.wait(120s);
    ASSERT_TRUE(status.has_value()) << "the application did not quit";
    EXPECT_TRUE(status->succeeded()) << app.standardError();
    EXPECT_NE(app.standardOutput().find("lumivane started"), std::string::npos);
    // It made its settings and library in the private home, nowhere else.
    EXPECT_TRUE(std::filesystem::exists(environment.libraryRoot()));
}

TEST(LumivaneExecutable, ASecondLaunchHandsOverAndTheFirstEndsOnSIGTERM) {
    TestEnvironment environment;
    auto first = ChildProcess::spawn({LUMIVANE_EXECUTABLE}, appOptions(false));
    const auto socket = environment.runtimeDir() / "lumivane" / "instance.sock";
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline) {
        ASSERT_FALSE(first.wait(50ms).has_value()) << first.standardError();
    }
    ASSERT_TRUE(std::filesystem::exists(socket));

    auto second = ChildProcess::spawn({LUMIVANE_EXECUTABLE, "lumivane://open"}, appOptions(false));
    const auto handedOff = second.wait(120s);
    ASSERT_TRUE(handedOff.has_value()) << "the second launch kept running";
    EXPECT_TRUE(handedOff->succeeded()) << second.standardError();
    EXPECT_FALSE(first.wait(0ms).has_value());

    first.kill(SIGTERM);
    const auto ended = first.wait(60s);
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(ended->succeeded()) << first.standardError();
}

} // namespace
} // namespace lumivane
