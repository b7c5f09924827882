#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace lumivane::testing {
namespace {

TEST(TestEnvironment, PointsXdgFoldersAtAPrivateRootAndRemovesIt) {
    const std::string homeBefore = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::filesystem::path root;
    {
        TestEnvironment env;
        root = env.root();
        EXPECT_EQ(std::getenv("XDG_DATA_HOME"), env.dataHome().string());
        EXPECT_EQ(std::getenv("HOME"), env.home().string());
        EXPECT_EQ(env.libraryRoot(), env.dataHome() / "lumivane");
        EXPECT_TRUE(std::filesystem::is_directory(env.runtimeDir()));
        writeFile(env.libraryRoot() / "x" / "y.txt", "content");
        EXPECT_EQ(readFile(env.libraryRoot() / "x" / "y.txt"), "content");
    }
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(std::getenv("HOME") ? std::getenv("HOME") : "", homeBefore);
}

TEST(TestEnvironment, FixesTheTimeZone) {
    TestEnvironment env;
    env.setTimeZone("America/New_York");
    const std::time_t moment = 1'767'225'600; // 2026-01-01T00:00:00Z
    std::tm local{};
    ::localtime_r(&moment, &local);
    EXPECT_EQ(local.tm_hour, 19);
    EXPECT_EQ(local.tm_mday, 31);
}

} // namespace
} // namespace lumivane::testing
