#include "StorageTestSupport.h"

#include "core/concurrency/FakeClock.h"

#include <fstream>

namespace lumivane::testing {
namespace {

class EraseTest : public IndexTest {
protected:
    std::int64_t secureDelete() {
        return database->withConnection([](storage::SQLiteConnection& connection) {
            return connection.scalarInt("PRAGMA secure_delete", "reading");
        });
    }
    void setSecureDelete(const char* value) {
        database->withConnection([&](storage::SQLiteConnection& connection) {
            connection.execute(std::string("PRAGMA secure_delete = ") + value, "setting");
        });
    }
    Uuid meetingWithWords(const std::string& word) {
        const Uuid id = storedMeeting();
        database->replaceTranscript(TranscriptDocument(
            id, {TranscriptSegment{0, 10, AudioChannel::system, "Them", "spoken " + word}}));
        database->replaceRawNotes({RawNote{0, "typed " + word, true}}, id);
        database->saveEnhancedNotes("written " + word, id, Instant::fromSecondsSince1970(50));
        database->replaceLinks({{Uuid::random(), std::nullopt}}, id);
        side->execute("INSERT INTO todos VALUES ('" + id.lowercased() + "', 'own', 0, 0, 0, 'own " + word + "', NULL);"
                      "INSERT INTO todos VALUES ('" + id.lowercased() + "', 'written', 0, 0, 0, 'w " + word + "', NULL);"
                      "INSERT INTO todos_done VALUES ('" + id.lowercased() + "', 'own', 0, 0, 0, 'd', NULL, NULL);"
                      "INSERT INTO decisions VALUES ('" + id.lowercased() + "', 0, 'decided', NULL);"
                      "INSERT INTO meeting_people VALUES ('" + id.lowercased() + "', 'Ann', 'speaker');"
                      "INSERT INTO meeting_attendees (meeting_id, ordinal, name) VALUES ('" + id.lowercased() + "', 0, 'Ann');",
                      "seeding hub rows");
        return id;
    }
    bool fileContains(const std::filesystem::path& file, const std::string& word) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.find(word) != std::string::npos;
    }
};

TEST_F(EraseTest, SealedItemWordsLeaveTheTablesTheSearchAndTheFiles) {
    const Uuid sealed = meetingWithWords("xylophonic");
    const Uuid kept = meetingWithWords("marimbaish");
    side.reset(); // no other reader: the checkpoint can empty the log
    EXPECT_FALSE(database->search("xylophonic", 10).empty());

    EXPECT_TRUE(database->eraseProtectedItemWords({Uuid::random(), sealed}));
    EXPECT_TRUE(database->search("xylophonic", 10).empty());
    EXPECT_EQ(database->search("marimbaish", 10).size(), 3u);
    EXPECT_TRUE(database->loadMeeting(sealed)); // the row stays
    EXPECT_TRUE(database->links(sealed).empty());
    EXPECT_EQ(database->openTodoCount({sealed}), 0);
    EXPECT_EQ(database->openTodoCount({kept}), 2);
    EXPECT_EQ(std::filesystem::file_size(path.string() + "-wal"), 0u);
    EXPECT_FALSE(fileContains(path, "xylophonic"));
    EXPECT_TRUE(fileContains(path, "marimbaish"));

    EXPECT_FALSE(database->eraseProtectedItemWords({sealed})); // nothing left to erase
}

TEST_F(EraseTest, TypedNoteErasureLeavesWrittenToDosAndTheIndexedMark) {
    const Uuid id = meetingWithWords("glockenish");
    EXPECT_TRUE(database->eraseTypedNoteText({id}));
    EXPECT_TRUE(database->loadRawNotes(id)->empty());
    const auto todos = database->openTodos({id}, std::nullopt, 0);
    ASSERT_EQ(todos.size(), 1u);
    EXPECT_EQ(todos[0].source, HubItemSource::written);
    EXPECT_TRUE(database->doneTodos({id}).empty());
    EXPECT_EQ(database->search("glockenish", 10).size(), 2u); // transcript and written note stay
    EXPECT_FALSE(database->eraseTypedNoteText({id}));
}

TEST_F(EraseTest, TranscriptErasureKeepsAShortenedNoteWithItsTime) {
    FakeClock clock(Instant::fromSecondsSince1970(7000));
    side.reset();
    database.reset();
    database = std::make_unique<MeetingDatabase>(path, clock);
    const Uuid withNote = storedMeeting();
    const Uuid withoutNote = storedMeeting();
    database->replaceTranscript(TranscriptDocument(withNote, {TranscriptSegment{0, 1, AudioChannel::system, "Them", "cello words"}}));
    database->saveEnhancedNotes("long cello note", withNote, Instant::fromSecondsSince1970(50));
    EXPECT_TRUE(database->eraseTranscriptText(
        {withNote}, {{withNote, "short note"}, {withoutNote, "fresh note"}, {Uuid::random(), "nobody"}}));
    EXPECT_TRUE(database->search("cello", 10).empty());
    EXPECT_EQ(database->loadEnhancedNotes(withNote),
              (StoredEnhancedNotes{withNote, "short note", Instant::fromSecondsSince1970(50)}));
    EXPECT_EQ(database->loadEnhancedNotes(withoutNote),
              (StoredEnhancedNotes{withoutNote, "fresh note", Instant::fromSecondsSince1970(7000)}));
    EXPECT_FALSE(database->eraseTranscriptText({}, {}));
}

TEST_F(EraseTest, TheSecureDeleteSettingIsRestoredOnEveryPath) {
    const Uuid id = meetingWithWords("violish");
    for (const auto& [value, expected] : {std::pair{"FAST", 2}, std::pair{"OFF", 0}, std::pair{"ON", 1}}) {
        setSecureDelete(value);
        EXPECT_FALSE(database->eraseTypedNoteText({}));
        EXPECT_EQ(secureDelete(), expected) << value;
    }
    // A failure on the fourth table of a sealed item: the first three are erased, the merges skipped.
    setSecureDelete("FAST");
    side->execute("CREATE TRIGGER refuse BEFORE DELETE ON todos BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                  "arming a failure");
    const auto error = storageErrorOf([&] { database->eraseProtectedItemWords({id}); });
    EXPECT_EQ(error.context(), "removing a sealed item's words");
    EXPECT_EQ(secureDelete(), 2);
    EXPECT_EQ(count("transcript_segments") + count("raw_note_lines") + count("notes"), 0);
    EXPECT_EQ(count("todos"), 2);
}

TEST_F(EraseTest, AProtectedMeetingsShortenedNoteIsRefused) {
    MeetingMetadata record = meeting(1);
    record.requirements = {"protected-text/1"};
    database->upsertMeeting(record);
    const std::int64_t before = secureDelete();
    EXPECT_EQ(storageErrorOf([&] { database->eraseTranscriptText({}, {{record.id, "words"}}); }).text(),
              "This meeting's words are not indexed.");
    EXPECT_EQ(secureDelete(), before);
}

} // namespace
} // namespace lumivane::testing
