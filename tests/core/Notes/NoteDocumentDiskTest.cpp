#include "core/Notes/NoteConflict.h"
#include "core/Notes/NoteConflictCopyName.h"
#include "core/Notes/NoteDocumentDisk.h"
#include "core/Notes/SyncConflictCopies.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

TEST(NoteConflictCopyName, RefusesNodesThatAreNotEightHexDigits)
{
    const Instant t = Instant::fromSecondsSince1970(1);
    for (const char* node : {"1a2b3c4", "1a2b3c4d5", "1a2b3c4g", ""}) {
        EXPECT_EQ(NoteConflictCopyName::url("/m/raw-notes.md", node, t).filename(),
                  fs::path("raw-notes.conflict-00000000-000000000001000-0000-00000000.md"))
            << node;
    }
    EXPECT_EQ(NoteConflictCopyName::url("/m/raw-notes.md", "ABCDEF12", Instant::fromSecondsSince1970(-5)).filename(),
              fs::path("raw-notes.conflict-abcdef12-000000000000000-0000-abcdef12.md"));
}

TEST(NoteDocumentDisk, PlainFilesReadWriteAndKeepConflictCopiesBeside)
{
    testing::TestEnvironment env;
    const auto folder = env.libraryRoot() / "notes";
    fs::create_directories(folder);
    const auto note = folder / "raw-notes.md";
    const auto disk = NoteDocumentDisk::plainFiles("1a2b3c4d");

    EXPECT_EQ(disk.read(note), std::nullopt);
    disk.write("first", note);
    EXPECT_EQ(disk.read(note), "first");

    const auto copy = disk.writeConflictCopy("mine", note, std::nullopt);
    EXPECT_EQ(copy.parent_path(), folder);
    EXPECT_TRUE(SyncConflictCopies::parse(copy.filename().string()));
    EXPECT_EQ(disk.writeConflictCopy("mine, later", note, copy), copy) << "the same copy is rewritten";
    EXPECT_EQ(disk.read(copy), "mine, later");
    EXPECT_EQ(SyncConflictCopies::find(folder).size(), 1u);

    disk.removeConflictCopy(copy);
    disk.removeConflictCopy(copy); // a missing copy is no failure
    EXPECT_FALSE(fs::exists(copy));

    testing::writeFile(folder / "bad.md", "\xff\xfe");
    EXPECT_ANY_THROW(disk.read(folder / "bad.md"));
    EXPECT_ANY_THROW(disk.write("x", folder / "missing" / "n.md"));

    const NoteConflict a{"base", "mine", "theirs", folder / "a.md"};
    NoteConflict b = a;
    b.copyURL = folder / "b.md";
    EXPECT_NE(a, b);
}

} // namespace
} // namespace lumivane
