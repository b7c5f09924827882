#include "core/Notes/NoteProvenance.h"
#include "core/Notes/SyncConflictCopies.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

MeetingMetadata meeting() {
    return MeetingMetadata(Uuid::random(), "t", Instant::fromSecondsSince1970(0), std::nullopt, MeetingStatus::ready, "general",
                           MeetingCaptureMode::conversation);
}

TEST(NoteProvenance, FirstMatchingRule) {
    auto record = meeting();
    record.enhancedNoteSource = "claude";
    EXPECT_EQ(NoteProvenance::text(record, true, KeepDevice::mac, std::nullopt, std::nullopt), "Written with Claude");
    EXPECT_EQ(NoteProvenance::text(record, false, KeepDevice::mac, std::nullopt, std::nullopt),
              "Written on this computer from the transcript");

    auto imported = meeting();
    imported.importedFrom = "Otter";
    EXPECT_EQ(NoteProvenance::text(imported, false, KeepDevice::mac, std::nullopt, "Otter"), "Imported from Otter");
    EXPECT_EQ(NoteProvenance::text(imported, true, KeepDevice::mac, "Claude", "Otter"),
              "Written on this computer from the transcript \xC2\xB7 Improved with Claude");
    EXPECT_EQ(NoteProvenance::text(imported, true, KeepDevice::iPhone, std::nullopt, "Otter"),
              "Written on this phone from the transcript \xC2\xB7 Improved with your AI key");

    auto rough = meeting();
    rough.noteWriter = NoteWriterKind::extractive;
    EXPECT_EQ(NoteProvenance::text(rough, false, KeepDevice::mac, std::nullopt, "Otter"),
              "Written on this computer from the transcript \xC2\xB7 Rough highlights. Tap Improve for a full note.");
}

TEST(ProtectedText, RecordOrFolder) {
    testing::TestEnvironment env;
    auto record = meeting();
    const MeetingArtifacts artifacts(env.root());
    EXPECT_FALSE(ProtectedText::isProtected(record, artifacts));
    record.requirements = {"unreadable"};
    EXPECT_TRUE(ProtectedText::isProtected(record, artifacts));
    EXPECT_TRUE(ProtectedText::isProtected(artifacts));
    testing::writeFile(artifacts.metadata(), "{}");
    EXPECT_FALSE(ProtectedText::isProtected(artifacts));
    EXPECT_EQ(ProtectedFolderWords::line(), "It was saved in a form this version can't read. Nothing in it has been changed.");
}

TEST(SyncConflictCopies, ParsesOnlyTheExactForm) {
    const auto parsed = SyncConflictCopies::parse("enhanced.conflict-0a1b2c3d-001700000000000-0001-0a1b2c3d.md");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, (SyncConflictCopies::Parsed{"enhanced.md", "0a1b2c3d", Instant::fromSecondsSince1970(1700000000)}));
    EXPECT_EQ(SyncConflictCopies::parse("transcript.conflict-0a1b2c3d-001700000000000-0001-0a1b2c3d.json")->documentName,
              "transcript.json");
    for (const char* name : {"enhanced.conflict-0a1b2c3d-001700000000000-0001-0a1b2c3e.md",
                             "enhanced.conflict-0A1B2C3D-001700000000000-0001-0A1B2C3D.md",
                             "enhanced.conflict-0a1b2c3d-01700000000000-0001-0a1b2c3d.md",
                             "enhanced.conflict-0a1b2c3d-0001700000000000-0001-0a1b2c3d.md",
                             "enhanced.conflict-0a1b2c3d-001700000000000-0001-0a1b2c3d.md.bak",
                             "edits.conflict-0a1b2c3d-001700000000000-0001-0a1b2c3d.md",
                             "raw-notes.conflict-0a1b2c3d-001700000000000-0001-0a1b2c3d.json", "enhanced.md"}) {
        EXPECT_FALSE(SyncConflictCopies::isConflictFileName(name)) << name;
    }
}

TEST(SyncConflictCopies, FindsCopiesLatestFirst) {
    testing::TestEnvironment env;
    for (const char* name : {"smart-summary.conflict-00000001-001700000000000-0001-00000001.md",
                             "raw-notes.conflict-00000002-001800000000000-0001-00000002.md",
                             "meeting.conflict-00000003-001600000000000-0001-00000003.json", "enhanced.md"}) {
        testing::writeFile(env.root() / "m" / name, "x");
    }
    const auto copies = SyncConflictCopies::find(env.root() / "m");
    ASSERT_EQ(copies.size(), 3U);
    EXPECT_EQ(copies[0].documentLabel(), "typed notes");
    EXPECT_EQ(copies[1].documentLabel(), "note");
    EXPECT_EQ(copies[2].documentLabel(), "meeting details");
    EXPECT_TRUE(SyncConflictCopies::find(env.root() / "missing").empty());
}

} // namespace
} // namespace lumivane
