#include "platform/trash/SystemTrash.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using namespace lumivane::testing;
namespace fs = std::filesystem;

TEST(SystemTrashTest, MovesItemsIntoTheHomeTrashWithARecordAndPutsThemBack) {
    TestEnvironment environment;
    const fs::path meeting = environment.root() / "my meeting";
    writeFile(meeting / "mic.wav", "first");
    writeFile(meeting / ".mic.chunks" / "000000.wav", "chunk");
    SystemTrash trash;
    const fs::path home = environment.dataHome() / "Trash";
    EXPECT_EQ(trash.trashFolderFor(meeting / "mic.wav"), home);

    const auto first = trash.trashItem(meeting / "mic.wav");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, home / "files" / "mic.wav");
    EXPECT_EQ(readFile(*first), "first");
    EXPECT_FALSE(fs::exists(meeting / "mic.wav"));
    const std::string record = readFile(home / "info" / "mic.wav.trashinfo");
    EXPECT_EQ(record.rfind("[Trash Info]\nPath=" + (meeting / "mic.wav").string().replace((meeting / "mic.wav").string().find("my meeting"), 10, "my%20meeting") + "\nDeletionDate=", 0), 0u) << record;
    EXPECT_EQ(fs::status(home).permissions() & fs::perms::all, fs::perms::owner_all);

    // A second item of the same name gets its own entry; folders move whole.
    writeFile(meeting / "mic.wav", "second");
    const auto second = trash.trashItem(meeting / "mic.wav");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_EQ(readFile(*second), "second");
    const auto folder = trash.trashItem(meeting / ".mic.chunks");
    ASSERT_TRUE(folder);
    EXPECT_EQ(readFile(*folder / "000000.wav"), "chunk");

    trash.restoreItem(*second, meeting / "mic.wav");
    EXPECT_EQ(readFile(meeting / "mic.wav"), "second");
    EXPECT_FALSE(fs::exists(home / "info" / (second->filename().string() + ".trashinfo")));
    // Restoring never replaces what is there now.
    EXPECT_THROW(trash.restoreItem(*first, meeting / "mic.wav"), std::exception);
    EXPECT_EQ(readFile(*first), "first");
    EXPECT_THROW(trash.trashItem(meeting / "missing.wav"), std::exception);
}

} // namespace
} // namespace lumivane
