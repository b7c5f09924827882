#include "core/Edits/LineEditOperations.h"

#include "core/Edits/MeetingEditsStore.h"
#include "core/Models/MeetingMetadata.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

TranscriptSegment segment(int64_t start, std::string text, std::string speaker = "Me")
{
    TranscriptSegment s;
    s.startMilliseconds = start;
    s.endMilliseconds = start + 500;
    s.text = std::move(text);
    s.speaker = std::move(speaker);
    return s;
}

TEST(LineEditPlan, PlansOnlyRealChanges)
{
    const auto a = segment(0, "one");
    const auto b = segment(1000, "two");
    using F = LineEditPlan::Field;
    EXPECT_TRUE(LineEditPlan::changes({F{a, "one", "  one \n"}}, "  ", std::nullopt).empty());
    EXPECT_TRUE(LineEditPlan::changes({F{a, "one", "one"}}, "Ana", std::string("Ana")).empty());

    const auto both = LineEditPlan::changes({F{a, "one", "one!"}, F{b, "two", "two"}}, " Ana ", std::nullopt);
    ASSERT_EQ(both.size(), 2u) << "the speaker applies to every line of the group";
    EXPECT_EQ(both[0], (LineEditChange{a, "one!", "Ana"}));
    EXPECT_EQ(both[1], (LineEditChange{b, std::nullopt, "Ana"}));
}

class LineEditOperationsTest : public ::testing::Test {
protected:
    testing::TestEnvironment env;
    ArtifactStore store{env.libraryRoot() / "meetings"};
    Uuid id = Uuid::random();
    MeetingArtifacts artifacts = store.createMeeting(MeetingMetadata(
        id, "Weekly", Instant::fromSecondsSince1970(1'741'941'005), std::nullopt, MeetingStatus::ready, "general",
        MeetingCaptureMode::conversation));
    const Instant t0 = Instant::fromSecondsSince1970(1'750'000'000);
};

TEST_F(LineEditOperationsTest, SavesMergesUndoesAndRestoresLineEdits)
{
    const auto line = segment(2000, "recognised");
    saveLineEdits(store, {{line, "corrected", std::nullopt}}, artifacts, id, t0);
    const auto before = *loadEdits(store, artifacts, id).line(line);

    auto edits = saveLineEdits(store, {{line, std::nullopt, "Ana"}}, artifacts, id, t0 + 10);
    EXPECT_EQ(edits.line(line)->text, "corrected") << "a speaker change keeps the earlier text correction";
    EXPECT_EQ(edits.line(line)->speaker, "Ana");

    edits = putLineEdits(store, {{line, before}}, artifacts, id);
    EXPECT_EQ(*edits.line(line), before) << "undo puts back the old edit with its time";

    edits = saveLineEdits(store, {{line, "recognised", std::nullopt}}, artifacts, id, t0 + 20);
    EXPECT_EQ(edits.line(line), nullptr) << "saving the recognised text removes the edit";

    saveLineEdits(store, {{line, "again", std::nullopt}}, artifacts, id, t0);
    EXPECT_EQ(restoreLineEdit(store, line, artifacts, id).line(line), nullptr);
    EXPECT_EQ(putLineEdits(store, {{line, std::nullopt}}, artifacts, id).lines.size(), 0u);
}

TEST_F(LineEditOperationsTest, RecordsTheTextFromBeforeTheFirstHandEdit)
{
    const auto note = artifacts.smartSummary();
    store.saveText("written", note);
    saveEditedWrittenNote(store, "written", note, t0);
    EXPECT_FALSE(fs::exists(artifacts.edits())) << "the same text records nothing";

    saveEditedWrittenNote(store, "edited once", note, t0);
    auto edit = *loadEdits(store, artifacts, id).note("smart-summary.md");
    EXPECT_EQ(edit.original, "written");
    EXPECT_EQ(testing::readFile(note), "edited once");

    saveEditedWrittenNote(store, "edited twice", note, t0 + 30);
    EXPECT_EQ(loadEdits(store, artifacts, id).note("smart-summary.md")->editedAt, edit.editedAt);
    saveEditedWrittenNote(store, "edited thrice", note, t0 + 60);
    edit = *loadEdits(store, artifacts, id).note("smart-summary.md");
    EXPECT_EQ(edit.editedAt, t0 + 60);
    EXPECT_EQ(edit.original, "written");
    EXPECT_EQ(testing::readFile(note), "edited thrice");

    saveEditedWrittenNote(store, "typed notes", artifacts.rawNotes(), t0);
    EXPECT_EQ(testing::readFile(artifacts.rawNotes()), "typed notes");
    EXPECT_EQ(loadEdits(store, artifacts, id).notes.size(), 1u);
}

TEST_F(LineEditOperationsTest, AFolderWithoutARecordWritesNothing)
{
    fs::remove(artifacts.metadata());
    EXPECT_ANY_THROW(saveEditedWrittenNote(store, "text", artifacts.enhancedNotes(), t0));
    EXPECT_FALSE(fs::exists(artifacts.enhancedNotes()));
    EXPECT_FALSE(fs::exists(artifacts.edits()));
}

} // namespace
} // namespace lumivane
