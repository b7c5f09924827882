#include "app/LumivaneApp/SingleInstance.h"
#include "app/support/QtApp.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

namespace lumivane {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::TestEnvironment;

// A later launch: hands its arguments to the running instance, or reports that it serves itself.
LUMIVANE_TEST_CHILD(laterLaunch) {
    int argc = 1;
    char name[] = "later";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    SingleInstance instance(QString::fromStdString(args.at(0)));
    QStringList arguments;
    for (std::size_t i = 1; i < args.size(); ++i)
        arguments << QString::fromStdString(args[i]);
    const auto role = instance.start(arguments, 10s);
    std::printf("%s\n", role == SingleInstance::Role::handedOff ? "handedOff"
                        : role == SingleInstance::Role::primary ? "primary"
                                                                : "alone");
    std::fflush(stdout);
    return 0;
}

TEST(SingleInstance, ALaterLaunchHandsItsArgumentsToTheRunningOne) {
    testing::qtApplication();
    TestEnvironment environment;
    const QString path = SingleInstance::defaultSocketPath();
    EXPECT_EQ(path.toStdString(), (environment.runtimeDir() / "lumivane" / "instance.sock").string());
    SingleInstance running(path);
    ASSERT_EQ(running.start({}), SingleInstance::Role::primary);
    struct stat folder {};
    ASSERT_EQ(::stat((environment.runtimeDir() / "lumivane").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    QSignalSpy received(&running, &SingleInstance::argumentsReceived);
    auto later = ChildProcess::spawnSelf("laterLaunch", {path.toStdString(), "lumivane://meeting/ABC", "--new"});
    ASSERT_TRUE(received.wait(20'000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), (QStringList{"lumivane://meeting/ABC", "--new"}));
    const auto status = later.wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->succeeded()) << later.standardError();
    EXPECT_NE(later.standardOutput().find("handedOff"), std::string::npos);
}

TEST(SingleInstance, ASocketLeftByACrashedRunIsTakenOver) {
    testing::qtApplication();
    TestEnvironment environment;
    const QString path = SingleInstance::defaultSocketPath();
    std::filesystem::create_directories(environment.runtimeDir() / "lumivane");
    testing::writeFile(path.toStdString(), "");
    auto later = ChildProcess::spawnSelf("laterLaunch", {path.toStdString()});
    const auto status = later.wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(later.standardOutput().find("primary"), std::string::npos) << later.standardError();
}

} // namespace
} // namespace lumivane
