#include "OnDeviceNotesFixtures.h"

#include "core/Library/ArtifactStore.h"
#include "core/base/SHA256.h"
#include "core/json/JSONReading.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::notesFor;
using testing::sentence;
using Chunks = StoredNoteChunks;

const std::string fingerprint(64, 'a');

MeetingNotes someNotes(const std::string& title) {
    return notesFor({sentence(1, "One."), sentence(2, "Two.")}, title).plain();
}

TEST(StoredNoteChunks, HashesFollowTheStoredJSONForms) {
    EXPECT_EQ(Chunks::Entry::hash({}), sha256Hex("[]"));
    EXPECT_EQ(Chunks::Entry::hash({"a/b", "say \"hi\""}), sha256Hex(R"(["a\/b","say \"hi\""])"));
    EXPECT_EQ(Chunks::digest(std::vector<RawNote>{}), sha256Hex("[]"));
    EXPECT_EQ(Chunks::digest(std::vector<RawNote>{{1500, "Budget/plan", true}}),
              sha256Hex(R"([{"text":"Budget\/plan","timestampMilliseconds":1500}])"));
    // The timed flag is not part of a typed note's stored form.
    EXPECT_EQ(Chunks::digest(std::vector<RawNote>{{1500, "x", true}}), Chunks::digest(std::vector<RawNote>{{1500, "x", false}}));
}

TEST(StoredNoteChunks, MatchesNeedTheSameIdsTextsAndTypedNotes) {
    const std::vector<NumberedSentence> chunk = {sentence(4, "We ship."), sentence(5, "Friday.")};
    const Chunks::Entry entry(0, chunk, someNotes("A"));
    EXPECT_TRUE(entry.matches(chunk));
    auto edited = chunk;
    edited[1].text = "Friday!";
    EXPECT_FALSE(entry.matches(edited));

    const std::vector<RawNote> typed = {{1000, "note", true}};
    const Chunks::WrittenChunk written(fingerprint, chunk, typed, std::nullopt);
    EXPECT_TRUE(written.matches(fingerprint, chunk, typed));
    EXPECT_FALSE(written.matches(std::string(64, 'b'), chunk, typed));
    EXPECT_FALSE(written.matches(fingerprint, edited, typed));
    EXPECT_FALSE(written.matches(fingerprint, chunk, {}));
}

class ChunkCacheFile : public ::testing::Test {
protected:
    testing::TestEnvironment env;
    ArtifactStore store{env.libraryRoot() / "meetings"};
    MeetingMetadata meeting{Uuid::random(), "Weekly", Instant::fromSecondsSince1970(1741941005), std::nullopt,
                            MeetingStatus::ready, "general", MeetingCaptureMode::conversation};
    MeetingArtifacts artifacts = store.createMeeting(meeting);
};

TEST_F(ChunkCacheFile, ARecordRoundTripsThroughTheMeetingFolder) {
    const std::vector<NumberedSentence> chunk = {sentence(1, "One."), sentence(2, "Two/three.")};
    Chunks record(meeting.id, fingerprint, {Chunks::Entry(0, chunk, someNotes("First"))});
    store.savePartialNoteChunks(record.toJSON(), artifacts);
    const auto text = testing::readFile(artifacts.partialNoteChunks());
    EXPECT_TRUE(text.starts_with("{\"meetingID\":\"" + meeting.id.uuidString() + "\",\"writerFingerprint\""));
    EXPECT_EQ(text.find("written"), std::string::npos);
    EXPECT_EQ(text.find("merges"), std::string::npos);
    EXPECT_EQ(Chunks::fromJSON(store.loadPartialNoteChunks(artifacts)), record);

    record.written = std::vector<Chunks::WrittenChunk>{Chunks::WrittenChunk(fingerprint, chunk, {}, std::nullopt),
                                                       Chunks::WrittenChunk(fingerprint, chunk, {{5, "t", true}},
                                                                            someNotes("Typed"))};
    record.merges = std::vector<Chunks::MergeEntry>{
        Chunks::MergeEntry(fingerprint, {someNotes("A"), someNotes("B")}, someNotes("Merged"))};
    store.savePartialNoteChunks(record.toJSON(), artifacts);
    const auto loaded = Chunks::fromJSON(store.loadPartialNoteChunks(artifacts));
    EXPECT_EQ(loaded, record);
    EXPECT_FALSE((*loaded.written)[0].notes.has_value()); // a declined chunk is stored without notes
}

TEST_F(ChunkCacheFile, ACorruptOrIncompleteFileIsUnreadable) {
    testing::writeFile(artifacts.partialNoteChunks(), "{\"meetingID\":");
    EXPECT_ANY_THROW(store.loadPartialNoteChunks(artifacts));

    const std::string id = meeting.id.uuidString();
    const std::vector<std::string> broken = {
        R"({"meetingID":")" + id + R"(","entries":[]})",
        R"({"meetingID":")" + id + R"(","writerFingerprint":"f"})",
        R"({"meetingID":")" + id + R"(","writerFingerprint":"f","entries":[{"index":"0","sentenceIDs":[],"sentenceTextsHash":"h","notes":{"title":"","topics":[],"decisions":[],"actions":[],"questions":[]}}]})",
        R"({"meetingID":")" + id + R"(","writerFingerprint":"f","entries":[],"written":[{"writerFingerprint":"f","sentenceIDs":[1],"sentenceTextsHash":"h"}]})",
        R"({"meetingID":")" + id + R"(","writerFingerprint":"f","entries":[],"merges":{}})",
        R"({"meetingID":"not-a-uuid","writerFingerprint":"f","entries":[]})",
    };
    for (const auto& text : broken) {
        EXPECT_THROW(Chunks::fromJSON(nlohmann::ordered_json::parse(text)), JSONDecodingError) << text;
    }
    const auto nulls = Chunks::fromJSON(nlohmann::ordered_json::parse(
        R"({"meetingID":")" + id + R"(","writerFingerprint":"f","entries":[],"written":null,"merges":null,"extra":1})"));
    EXPECT_FALSE(nulls.written.has_value());
    EXPECT_FALSE(nulls.merges.has_value());
}

} // namespace
} // namespace lumivane
