#include "core/Edits/WrittenNoteReplacement.h"

#include "core/Edits/MeetingEditsStore.h"
#include "core/Library/LibraryWriteCoordinator.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Notes/NoteConflictCopyName.h"
#include "core/Notes/SyncConflictCopies.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

TEST(NoteConflictCopyName, NamesCopiesAsSyncDoes)
{
    const auto copy = NoteConflictCopyName::url("/m/raw-notes.md", "1A2B3C4D", Instant::fromSecondsSince1970(1'700'000'000.5));
    EXPECT_EQ(copy, fs::path("/m/raw-notes.conflict-1a2b3c4d-001700000000500-0000-1a2b3c4d.md"));
    EXPECT_TRUE(SyncConflictCopies::parse(copy.filename().string()));
    EXPECT_EQ(NoteConflictCopyName::url("/m/a.md", "../etc/x", Instant()).filename(),
              fs::path("a.conflict-00000000-000000000000000-0000-00000000.md"));
}

class WrittenNoteReplacementTest : public ::testing::Test {
protected:
    testing::TestEnvironment env;
    ArtifactStore store{env.libraryRoot() / "meetings"};
    Uuid id = Uuid::random();
    MeetingArtifacts artifacts = store.createMeeting(MeetingMetadata(
        id, "Weekly", Instant::fromSecondsSince1970(1'741'941'005), std::nullopt, MeetingStatus::ready, "general",
        MeetingCaptureMode::conversation));
    const Instant now = Instant::fromSecondsSince1970(1'700'000'000.5);

    void handEdit()
    {
        store.saveText("edited by hand", artifacts.smartSummary());
        updateEdits(store, artifacts, id, [&](MeetingEdits& e) { e.recordNoteEdit("smart-summary.md", "as written", now); });
    }
    std::optional<fs::path> prepare(bool approved)
    {
        return prepareToReplaceWrittenNote(store, artifacts.smartSummary(), artifacts, id, approved, "1a2b3c4d", now);
    }
};

TEST_F(WrittenNoteReplacementTest, LeavesUneditedNotesAlone)
{
    store.saveText("typed", artifacts.rawNotes());
    EXPECT_EQ(prepareToReplaceWrittenNote(store, artifacts.rawNotes(), artifacts, id, false, "1a2b3c4d", now), std::nullopt);
    EXPECT_EQ(prepare(false), std::nullopt) << "no note file";
    store.saveText("as written", artifacts.smartSummary());
    EXPECT_EQ(prepare(false), std::nullopt);
    EXPECT_FALSE(fs::exists(artifacts.edits()));

    updateEdits(store, artifacts, id, [&](MeetingEdits& e) { e.recordNoteEdit("smart-summary.md", "as written", now); });
    EXPECT_EQ(prepare(false), std::nullopt) << "the hand edits were undone";
    EXPECT_EQ(loadEdits(store, artifacts, id).note("smart-summary.md"), nullptr);
}

TEST_F(WrittenNoteReplacementTest, SavesAHandEditedNoteAsAPrivateConflictCopy)
{
    handEdit();
    std::vector<fs::path> told;
    const auto token = LibraryWriteCoordinator::addObserver([&](const auto& write) { told.push_back(write.url); });
    const auto copy = prepare(false);
    LibraryWriteCoordinator::removeObserver(token);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->filename(), fs::path("smart-summary.conflict-1a2b3c4d-001700000000500-0000-1a2b3c4d.md"));
    EXPECT_EQ(testing::readFile(*copy), "edited by hand");
    struct stat info {};
    ASSERT_EQ(::stat(copy->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(std::find(told.begin(), told.end(), copy->lexically_normal()), told.end());
    EXPECT_EQ(loadEdits(store, artifacts, id).note("smart-summary.md"), nullptr);
}

TEST_F(WrittenNoteReplacementTest, BacksUpAnApprovedReplacement)
{
    handEdit();
    const auto backup = prepare(true);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->filename(), fs::path("smart-summary.previous.md"));
    EXPECT_EQ(testing::readFile(*backup), "edited by hand");
    EXPECT_EQ(loadEdits(store, artifacts, id).note("smart-summary.md"), nullptr);
}

TEST_F(WrittenNoteReplacementTest, ADamagedEditsFileNeverStopsAReplacement)
{
    store.saveText("never edited", artifacts.smartSummary());
    testing::writeFile(artifacts.edits(), "{ damaged");
    EXPECT_EQ(prepare(true), std::nullopt);
    const auto copy = prepare(false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(testing::readFile(*copy), "never edited");
}

TEST_F(WrittenNoteReplacementTest, ReplacingKeepsTheEditedTextBeside)
{
    handEdit();
    const auto copy = replaceWrittenNote(store, "new note", artifacts.smartSummary(), artifacts, id, "1a2b3c4d", now);
    ASSERT_TRUE(copy);
    EXPECT_EQ(testing::readFile(artifacts.smartSummary()), "new note");
    EXPECT_EQ(testing::readFile(*copy), "edited by hand");
}

} // namespace
} // namespace lumivane
