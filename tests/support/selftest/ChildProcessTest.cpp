#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <thread>

namespace lumivane::testing {
namespace {

using namespace std::chrono_literals;

LUMIVANE_TEST_CHILD(echoer) {
    std::string line;
    while (std::getline(std::cin, line)) std::cout << args.at(0) << line << std::endl;
    std::cerr << "bye";
    return 3;
}

LUMIVANE_TEST_CHILD(sleeper) {
    std::this_thread::sleep_for(1h);
    return 0;
}

LUMIVANE_TEST_CHILD(chatty) {
    for (int i = 0; i < 20000; ++i) std::cout << "line " << i << '\n'; // far more than a pipe holds
    return 0;
}

TEST(ChildProcess, TalksLineByLineAndReportsTheExitCode) {
    auto child = ChildProcess::spawnSelf("echoer", {"> "});
    child.writeToStdin("one\ntwo\n");
    EXPECT_EQ(child.readLine(10s), "> one");
    EXPECT_EQ(child.readLine(10s), "> two");
    child.closeStdin();
    const auto status = child.wait(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 3);
    EXPECT_EQ(child.standardError(), "bye");
}

TEST(ChildProcess, WaitTimesOutAndKillEndsTheChild) {
    auto child = ChildProcess::spawnSelf("sleeper");
    EXPECT_FALSE(child.wait(50ms));
    child.kill(SIGKILL);
    const auto status = child.wait(10s);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGKILL);
}

TEST(ChildProcess, GathersLargeOutputWithoutBlocking) {
    auto child = ChildProcess::spawnSelf("chatty");
    const auto status = child.wait(30s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->succeeded());
    EXPECT_NE(child.standardOutput().find("line 19999\n"), std::string::npos);
}

TEST(ChildProcess, RunsOtherProgramsWithExtraEnvironment) {
    auto child = ChildProcess::spawn({"/bin/sh", "-c", "printf '%s' \"$GREETING\""},
                                     ChildProcess::Options{.environment = {{"GREETING", "hello"}}});
    ASSERT_TRUE(child.wait(10s));
    EXPECT_EQ(child.standardOutput(), "hello");
    EXPECT_THROW(ChildProcess::spawn({"/nonexistent/program"}), std::runtime_error);
}

} // namespace
} // namespace lumivane::testing
