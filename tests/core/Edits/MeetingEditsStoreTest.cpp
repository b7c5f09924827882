#include "core/Edits/MeetingEditsStore.h"
#include "core/Edits/WrittenNoteFile.h"

#include "core/Library/LibraryWriteCoordinator.h"
#include "core/Models/MeetingMetadata.h"
#include "core/json/JSONReading.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

class MeetingEditsStoreTest : public ::testing::Test {
protected:
    testing::TestEnvironment env;
    ArtifactStore store{env.libraryRoot() / "meetings"};
    Uuid id = Uuid::random();
    MeetingArtifacts artifacts = store.createMeeting(MeetingMetadata(
        id, "Weekly", Instant::fromSecondsSince1970(1'741'941'005), std::nullopt, MeetingStatus::ready, "general",
        MeetingCaptureMode::conversation));

    static TranscriptSegment line(int64_t start)
    {
        TranscriptSegment segment;
        segment.startMilliseconds = start;
        segment.speaker = "Me";
        segment.text = "as heard";
        return segment;
    }
};

TEST_F(MeetingEditsStoreTest, AChangeThatChangesNothingCreatesNoFile)
{
    const auto edits = updateEdits(store, artifacts, id, [](MeetingEdits& e) {
        e.setLine(line(0), "as heard", std::nullopt, Instant());
    });
    EXPECT_TRUE(edits.isEmpty());
    EXPECT_FALSE(fs::exists(artifacts.edits()));
    EXPECT_EQ(loadEdits(store, artifacts, id), MeetingEdits(id));
}

TEST_F(MeetingEditsStoreTest, WritesPrivatelyTellsObserversAndKeepsEmptyLists)
{
    std::vector<fs::path> told;
    const auto token = LibraryWriteCoordinator::addObserver([&](const auto& write) { told.push_back(write.url); });
    updateEdits(store, artifacts, id, [](MeetingEdits& e) { e.setLine(line(0), "corrected", std::nullopt, Instant()); });
    LibraryWriteCoordinator::removeObserver(token);

    struct stat info {};
    ASSERT_EQ(::stat(artifacts.edits().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(told, (std::vector<fs::path>{artifacts.edits().lexically_normal()}));
    EXPECT_EQ(loadEdits(store, artifacts, id).line(line(0))->text, "corrected");

    updateEdits(store, artifacts, id, [](MeetingEdits& e) { e.restoreLine(TranscriptLineKey(line(0))); });
    const auto json = parseJSONText(testing::readFile(artifacts.edits()));
    EXPECT_EQ(json["lines"], JSONFragment::array());
    EXPECT_EQ(json["notes"], JSONFragment::array());
}

TEST_F(MeetingEditsStoreTest, ConcurrentUpdatesLoseNoChange)
{
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&, i] {
            updateEdits(store, artifacts, id, [i](MeetingEdits& e) {
                e.setLine(line(i * 1000), "line " + std::to_string(i), std::nullopt, Instant());
            });
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(loadEdits(store, artifacts, id).lines.size(), 8u);
}

TEST_F(MeetingEditsStoreTest, PassesOnErrorsAndLeavesTheFileAsItWas)
{
    testing::writeFile(artifacts.edits(), R"({"version": 2, "meetingID": ")" + id.uuidString() + "\"}");
    EXPECT_THROW(loadEdits(store, artifacts, id), MeetingEditsError);
    EXPECT_THROW(updateEdits(store, artifacts, id, [](MeetingEdits& e) { e.recordNoteEdit("enhanced.md", "x", Instant()); }),
                 MeetingEditsError);
    EXPECT_NE(testing::readFile(artifacts.edits()).find("\"version\": 2"), std::string::npos);

    fs::remove(artifacts.edits());
    fs::create_symlink(artifacts.directory() / "meeting.json", artifacts.edits());
    EXPECT_THROW(loadEdits(store, artifacts, id), ArtifactStoreError);
}

TEST(WrittenNoteFile, NamesItsFiles)
{
    const MeetingArtifacts artifacts("/library/m");
    EXPECT_EQ(writtenNoteURL(WrittenNoteFile::summary, artifacts), fs::path("/library/m/smart-summary.md"));
    EXPECT_EQ(writtenNotePreviousURL(WrittenNoteFile::enhanced, artifacts), fs::path("/library/m/enhanced.previous.md"));
    EXPECT_EQ(writtenNoteFile("/x/enhanced.md"), WrittenNoteFile::enhanced);
    EXPECT_EQ(writtenNoteFile("/x/Enhanced.md"), std::nullopt);
    EXPECT_EQ(fromRaw<WrittenNoteFile>("raw-notes.md"), std::nullopt);
}

} // namespace
} // namespace lumivane
