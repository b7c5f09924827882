#include "core/Ask/AIPlanReading.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

const std::string preamble = "> Built entirely on this computer.\n\n";
const std::string transcriptBlock =
    "\n\n<details>\n<summary>Full transcript (verbatim)</summary>\n\n[00:00:01 Ana] hello\n\n</details>\n";

// One meeting folder of a real library on disk.
class MeetingFolder {
public:
    explicit MeetingFolder(const testing::TestEnvironment& environment, const std::string& record = R"({"id" : "x"})")
        : artifacts_(environment.libraryRoot() / "meetings" / "20250304-140500-4a1b") {
        fs::create_directories(artifacts_.directory());
        if (!record.empty()) writeFile(artifacts_.metadata(), record);
    }
    const MeetingArtifacts& artifacts() const { return artifacts_; }
    MeetingFolder& enhanced(const std::string& text) { return write(artifacts_.enhancedNotes(), text); }
    MeetingFolder& summary(const std::string& text) { return write(artifacts_.smartSummary(), text); }
    MeetingFolder& raw(const std::string& text) { return write(artifacts_.rawNotes(), text); }

private:
    MeetingFolder& write(const fs::path& file, const std::string& text) {
        writeFile(file, text);
        return *this;
    }
    MeetingArtifacts artifacts_;
};

class AIPlanReadingTest : public ::testing::Test {
protected:
    testing::TestEnvironment environment;
};

TEST_F(AIPlanReadingTest, EnhancedNoteComesFirstWithoutTranscriptAndPreamble) {
    MeetingFolder folder(environment);
    folder.enhanced(preamble + "# Plan\n- ship it" + transcriptBlock).summary("summary").raw("typed");
    EXPECT_EQ(AIPlanReading::noteText(folder.artifacts()), "# Plan\n- ship it");
    EXPECT_EQ(AIPlanReading::writtenNoteURL(folder.artifacts()), folder.artifacts().enhancedNotes());
    EXPECT_EQ(AIPlanReading::readableWrittenNote(folder.artifacts()), "# Plan\n- ship it");
}

TEST_F(AIPlanReadingTest, NotesThatAreEmptyAfterStrippingFallThrough) {
    MeetingFolder folder(environment);
    folder.enhanced(preamble + transcriptBlock).summary(" \n\t\n").raw("typed notes\n");
    EXPECT_EQ(AIPlanReading::noteText(folder.artifacts()), "typed notes");

    folder.summary("the summary");
    EXPECT_EQ(AIPlanReading::noteText(folder.artifacts()), "the summary");
}

TEST_F(AIPlanReadingTest, AnEmptyWrittenNoteStillCountsAsTheWrittenNoteFile) {
    MeetingFolder folder(environment);
    folder.enhanced("").summary("the summary");
    EXPECT_EQ(AIPlanReading::writtenNoteURL(folder.artifacts()), folder.artifacts().enhancedNotes());
    EXPECT_EQ(AIPlanReading::noteText(folder.artifacts()), "the summary");
}

TEST_F(AIPlanReadingTest, TypedNotesAloneHaveNoWrittenNote) {
    MeetingFolder folder(environment);
    folder.raw("just typed");
    EXPECT_EQ(AIPlanReading::noteText(folder.artifacts()), "just typed");
    EXPECT_EQ(AIPlanReading::writtenNoteURL(folder.artifacts()), std::nullopt);
    EXPECT_EQ(AIPlanReading::readableWrittenNote(folder.artifacts()), std::nullopt);
}

TEST_F(AIPlanReadingTest, RecordsThatRequireSomethingOrCannotBeReadGiveNoNote) {
    const std::vector<std::string> records{
        R"({"id" : "x", "requires" : ["sealed-folder/1"]})",
        R"({"id" : "x", "requires" : "anything"})",
        R"(["not", "an", "object"])",
        "{ not json",
        "", // no meeting.json at all
    };
    for (const auto& record : records) {
        testing::TestEnvironment own;
        MeetingFolder folder(own, record);
        folder.enhanced("secret note").raw("secret typed");
        EXPECT_EQ(AIPlanReading::noteText(folder.artifacts()), std::nullopt) << record;
        EXPECT_EQ(AIPlanReading::readableWrittenNote(folder.artifacts()), std::nullopt) << record;
        // Presence alone is still told.
        EXPECT_EQ(AIPlanReading::writtenNoteURL(folder.artifacts()), folder.artifacts().enhancedNotes()) << record;
    }
}

TEST_F(AIPlanReadingTest, AnEmptyRequiresListIsNoRequirement) {
    MeetingFolder folder(environment, R"({"id" : "x", "requires" : []})");
    folder.summary("open");
    EXPECT_EQ(AIPlanReading::noteText(folder.artifacts()), "open");
}

TEST_F(AIPlanReadingTest, TextThatIsNotUTF8IsSkipped) {
    MeetingFolder folder(environment);
    folder.enhanced("bad \xC3\x28 bytes").raw("good");
    EXPECT_EQ(AIPlanReading::noteText(folder.artifacts()), "good");
    EXPECT_EQ(AIPlanReading::readableWrittenNote(folder.artifacts()), std::nullopt);
}

TEST_F(AIPlanReadingTest, LinksAreNeverFollowed) {
    const fs::path outside = environment.root() / "private.md";
    writeFile(outside, "private text outside the library");
    MeetingFolder folder(environment);
    folder.summary("the summary");
    fs::create_symlink(outside, folder.artifacts().enhancedNotes());
    fs::create_symlink(outside, folder.artifacts().rawNotes());

    EXPECT_EQ(AIPlanReading::noteText(folder.artifacts()), "the summary");
    // The link is the written-note file there is, and it is not read.
    EXPECT_EQ(AIPlanReading::writtenNoteURL(folder.artifacts()), folder.artifacts().enhancedNotes());
    EXPECT_EQ(AIPlanReading::readableWrittenNote(folder.artifacts()), std::nullopt);

    fs::remove(folder.artifacts().enhancedNotes());
    fs::remove(folder.artifacts().smartSummary());
    EXPECT_EQ(AIPlanReading::noteText(folder.artifacts()), std::nullopt);
}

TEST_F(AIPlanReadingTest, AFolderInPlaceOfANoteIsSkipped) {
    MeetingFolder folder(environment);
    fs::create_directories(folder.artifacts().enhancedNotes());
    folder.raw("typed");
    EXPECT_EQ(AIPlanReading::noteText(folder.artifacts()), "typed");
}

TEST(AIPlanReading, MayReadUnlessRecordingOrAwaitingTheKeepDecision) {
    using S = MeetingStatus;
    struct Case {
        S status;
        bool awaitingKeep;
        bool expected;
    };
    const std::vector<Case> cases{
        {S::recording, false, false}, {S::paused, false, true},    {S::captured, false, true},
        {S::processing, false, true}, {S::ready, false, true},     {S::failed, false, true},
        {S::ready, true, false},      {S::paused, true, false},    {S::recording, true, false},
    };
    for (const auto& c : cases) {
        MeetingMetadata metadata;
        metadata.status = c.status;
        metadata.awaitingKeep = c.awaitingKeep;
        EXPECT_EQ(AIPlanReading::mayRead(metadata), c.expected)
            << static_cast<int>(c.status) << " awaiting " << c.awaitingKeep;
    }
}

} // namespace
} // namespace lumivane
