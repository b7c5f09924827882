#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/defaults/SystemUserDefaults.h"

#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumivane {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::TestEnvironment;

void checkTypedReads(UserDefaults& defaults) {
    defaults.setString("folders.sortMode", "manual");
    defaults.setBoolean("leftMenu.collapsed", true);
    defaults.setInteger("retention.autoDelete.days", 30);
    defaults.setDate("library.recentlyDeleted.lastPurgeRun", Instant::fromSecondsSince1970(1742342460.5));
    defaults.setNumber("plain.number", 1742342460.5);

    EXPECT_EQ(defaults.string("folders.sortMode"), "manual");
    EXPECT_EQ(defaults.boolean("leftMenu.collapsed"), true);
    EXPECT_EQ(defaults.integer("retention.autoDelete.days"), 30);
    EXPECT_EQ(defaults.date("library.recentlyDeleted.lastPurgeRun"), Instant::fromSecondsSince1970(1742342460.5));

    // Any other value counts as no value.
    EXPECT_FALSE(defaults.boolean("folders.sortMode"));
    EXPECT_FALSE(defaults.string("leftMenu.collapsed"));
    EXPECT_FALSE(defaults.date("plain.number"));
    EXPECT_FALSE(defaults.date("folders.sortMode"));
    EXPECT_FALSE(defaults.integer("missing"));

    defaults.remove("folders.sortMode");
    EXPECT_FALSE(defaults.value("folders.sortMode"));
    defaults.remove("never.set");
}

TEST(InMemoryUserDefaults, TypedReads) {
    InMemoryUserDefaults defaults;
    checkTypedReads(defaults);
}

TEST(SystemUserDefaults, TypedReadsPersistInAPrivateFile) {
    TestEnvironment env;
    {
        SystemUserDefaults defaults;
        checkTypedReads(defaults);
    }
    SystemUserDefaults reopened;
    EXPECT_EQ(reopened.integer("retention.autoDelete.days"), 30);
    const auto file = env.configHome() / "lumivane" / "defaults.json";
    EXPECT_EQ(SystemUserDefaults::defaultFile(), file);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    EXPECT_NE(testing::readFile(file).find("\"retention.autoDelete.days\" : 30"), std::string::npos);
}

TEST(SystemUserDefaults, ADamagedFileReadsEmptyAndIsReplacedByTheNextChange) {
    TestEnvironment env;
    const auto file = env.configHome() / "lumivane" / "defaults.json";
    testing::writeFile(file, "[1, 2");
    SystemUserDefaults defaults;
    EXPECT_FALSE(defaults.value("a"));
    defaults.setBoolean("a", true);
    EXPECT_EQ(defaults.boolean("a"), true);
}

LUMIVANE_TEST_CHILD(set_many) {
    SystemUserDefaults defaults;
    for (int i = 0; i < 40; ++i) defaults.setInteger(args.at(0) + "." + std::to_string(i), i);
    return 0;
}

TEST(SystemUserDefaults, TwoProcessesChangingAtOnceLoseNothing) {
    TestEnvironment env;
    auto first = ChildProcess::spawnSelf("set_many", {"first"});
    auto second = ChildProcess::spawnSelf("set_many", {"second"});
    ASSERT_TRUE(first.wait(60s).value_or(testing::ExitStatus{}).succeeded());
    ASSERT_TRUE(second.wait(60s).value_or(testing::ExitStatus{}).succeeded());
    SystemUserDefaults defaults;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(defaults.integer("first." + std::to_string(i)), i);
        EXPECT_EQ(defaults.integer("second." + std::to_string(i)), i);
    }
}

} // namespace
} // namespace lumivane
