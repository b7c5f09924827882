#include "storage/LumivaneStorageSelfTest.h"

#include "storage/LumivaneStorageError.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumivane::testing {
namespace {

std::size_t entries(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(LumivaneStorageSelfTest, RunsTwiceAndLeavesTheFolderAsItWas) {
    TestEnvironment env;
    const auto folder = env.root() / "checks";
    std::filesystem::create_directories(folder);
    writeFile(folder / "keep.txt", "mine");
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(LumivaneStorageSelfTest::run(folder), (StorageSelfTestReport{8, 2, 2, true}));
        EXPECT_EQ(entries(folder), 1u);
        EXPECT_EQ(readFile(folder / "keep.txt"), "mine");
    }
}

TEST(LumivaneStorageSelfTest, AFolderItCannotWriteFailsWithoutLeavingAnything) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes anywhere";
    TestEnvironment env;
    const auto folder = env.root() / "locked";
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0500);
    EXPECT_ANY_THROW(LumivaneStorageSelfTest::run(folder));
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(entries(folder), 0u);
}

} // namespace
} // namespace lumivane::testing
