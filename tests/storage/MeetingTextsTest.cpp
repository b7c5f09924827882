#include "StorageTestSupport.h"

#include "core/concurrency/FakeClock.h"

namespace lumivane::testing {
namespace {

using Kind = LumivaneStorageError::Kind;

TranscriptSegment segment(std::int64_t start, std::int64_t end, std::string text,
                          AudioChannel channel = AudioChannel::system) {
    return TranscriptSegment{start, end, channel, channel == AudioChannel::system ? "Them" : "Me", std::move(text)};
}

using MeetingTextsTest = IndexTest;

TEST_F(MeetingTextsTest, TranscriptsKeepOnlySpeechWithGaplessOrdinalsAndNamedSpeakers) {
    const Uuid id = storedMeeting();
    TranscriptDocument document(
        id, {segment(0, 0, "Hello there."), segment(10, 20, "[BLANK_AUDIO]"), segment(30, 40, "Bye [music] now", AudioChannel::microphone)},
        std::vector<TranscriptSpeaker>{{"Dana", TranscriptSpeaker::Source::person, {}, {}},
                                       {"Speaker 2", TranscriptSpeaker::Source::voice, {}, {}}});
    database->replaceTranscript(document);
    const auto loaded = database->loadTranscript(id);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->segments.size(), 2u);
    EXPECT_EQ(loaded->segments[0], segment(0, 0, "Hello there."));
    EXPECT_EQ(loaded->segments[1].text, "Bye now");
    EXPECT_EQ(loaded->segments[1].channel, AudioChannel::microphone);
    EXPECT_FALSE(loaded->speakers());
    EXPECT_EQ(count("transcript_segments WHERE ordinal IN (0, 1)"), 2);
    EXPECT_EQ(count("meeting_people WHERE source = 'speaker' AND name = 'Dana'"), 1);
    EXPECT_EQ(count("meeting_people WHERE source = 'speaker'"), 1);

    database->replaceTranscript(TranscriptDocument(id, {}));
    EXPECT_EQ(database->loadTranscript(id)->segments.size(), 0u);
    EXPECT_EQ(count("meeting_people"), 0);
    EXPECT_FALSE(database->loadTranscript(Uuid::random()));
}

TEST_F(MeetingTextsTest, BadTimesAreRefusedBeforeAnythingChanges) {
    const Uuid id = storedMeeting();
    database->replaceTranscript(TranscriptDocument(id, {segment(0, 5, "kept")}));
    EXPECT_EQ(storageErrorOf([&] { database->replaceTranscript(TranscriptDocument(id, {segment(5, 4, "x")})); }).text(),
              "a transcript segment cannot end before it starts.");
    EXPECT_EQ(storageErrorOf([&] { database->replaceTranscript(TranscriptDocument(id, {segment(-1, 4, "x")})); }).text(),
              "transcript start timestamps cannot be negative (-1).");
    EXPECT_EQ(storageErrorOf([&] { database->replaceRawNotes({RawNote{-7, "x", true}}, id); }).text(),
              "raw-note timestamps cannot be negative (-7).");
    EXPECT_EQ(database->loadTranscript(id)->segments, (std::vector<TranscriptSegment>{segment(0, 5, "kept")}));
}

TEST_F(MeetingTextsTest, WritesForAMeetingWithoutARowFailWithMeetingNotFound) {
    const Uuid missing = Uuid::random();
    for (auto write : std::vector<std::function<void()>>{
             [&] { database->replaceTranscript(TranscriptDocument(missing, {segment(0, 1, "x")})); },
             [&] { database->replaceRawNotes({RawNote{0, "x", true}}, missing); },
             [&] { database->saveEnhancedNotes("x", missing, Instant()); },
             [&] { database->replaceLinks({MeetingLinkRecord{Uuid::random(), {}}}, missing); }}) {
        const auto error = storageErrorOf(write);
        EXPECT_EQ(error.kind(), Kind::meetingNotFound);
        EXPECT_EQ(error.meetingID(), missing);
    }
    EXPECT_EQ(count("meetings"), 0);
}

TEST_F(MeetingTextsTest, TypedNotesLoadAsTimedLines) {
    const Uuid id = storedMeeting();
    EXPECT_EQ(database->loadRawNotes(id), std::vector<RawNote>{});
    database->replaceRawNotes({RawNote{5, "first", false}, RawNote{0, "second", true}}, id);
    EXPECT_EQ(database->loadRawNotes(id), (std::vector<RawNote>{RawNote{5, "first", true}, RawNote{0, "second", true}}));
    EXPECT_FALSE(database->loadRawNotes(Uuid::random()));
}

TEST_F(MeetingTextsTest, NotesEditTimeCanBeFilledOnlyWhileMissing) {
    const Uuid id = storedMeeting();
    EXPECT_FALSE(database->notesEditedAt(id));
    database->setNotesEditedAt(Instant::fromSecondsSince1970(100), id, true);
    database->setNotesEditedAt(Instant::fromSecondsSince1970(200), id, true);
    EXPECT_EQ(database->notesEditedAt(id), Instant::fromSecondsSince1970(100));
    database->setNotesEditedAt(Instant::fromSecondsSince1970(300.5), id, false);
    EXPECT_EQ(database->notesEditedAt(id), Instant::fromSecondsSince1970(300.5));
    database->setNotesEditedAt(Instant::fromSecondsSince1970(1), Uuid::random(), false); // no row: no error
    side->execute("INSERT INTO meetings (id, title, started_at, status, notes_edited_at) "
                  "VALUES ('bad', 't', 0, 'ready', 5)",
                  "seeding an unreadable id");
    const auto all = database->allNotesEditedAt();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.at(id), Instant::fromSecondsSince1970(300.5));
}

TEST_F(MeetingTextsTest, WrittenNotesRoundTripAndDeletionClearsWrittenItems) {
    const Uuid id = storedMeeting();
    database->saveEnhancedNotes("# Note", id, Instant::fromSecondsSince1970(1700));
    database->saveEnhancedNotes("# Note v2", id, Instant::fromSecondsSince1970(1800));
    EXPECT_EQ(database->loadEnhancedNotes(id),
              (StoredEnhancedNotes{id, "# Note v2", Instant::fromSecondsSince1970(1800)}));
    side->execute("INSERT INTO todos VALUES ('" + id.lowercased() + "', 'written', 0, 0, 0, 'stale', NULL);"
                  "INSERT INTO todos VALUES ('" + id.lowercased() + "', 'own', 0, 0, 0, 'mine', NULL);",
                  "seeding to-dos");
    EXPECT_TRUE(database->deleteEnhancedNotes(id));
    EXPECT_FALSE(database->loadEnhancedNotes(id));
    EXPECT_EQ(count("todos WHERE source = 'written'"), 0);
    EXPECT_EQ(count("todos WHERE source = 'own'"), 1);
    EXPECT_EQ(count("todo_sources_seen WHERE source = 'written'"), 1);
    EXPECT_FALSE(database->deleteEnhancedNotes(id));
}

TEST_F(MeetingTextsTest, AProtectedMeetingKeepsItsRowButNoWords) {
    MeetingMetadata record = meeting(10);
    record.requirements = {"protected-text/1"};
    database->upsertMeeting(record);
    const Uuid id = record.id;
    const std::string refusal = "This meeting's words are not indexed.";
    EXPECT_EQ(storageErrorOf([&] { database->replaceTranscript(TranscriptDocument(id, {segment(0, 1, "x")})); }).text(), refusal);
    EXPECT_EQ(storageErrorOf([&] { database->replaceRawNotes({RawNote{0, "x", true}}, id); }).text(), refusal);
    EXPECT_EQ(storageErrorOf([&] { database->saveEnhancedNotes("x", id, Instant()); }).text(), refusal);
    EXPECT_EQ(storageErrorOf([&] { database->replaceLinks({MeetingLinkRecord{Uuid::random(), {}}}, id); }).text(), refusal);
    // Clearing is always allowed, and a transcript's speaker names are not stored either.
    database->replaceTranscript(TranscriptDocument(id, {}, std::vector<TranscriptSpeaker>{{"Dana", TranscriptSpeaker::Source::person, {}, {}}}));
    database->replaceRawNotes({}, id);
    database->saveEnhancedNotes("", id, Instant());
    database->replaceLinks({}, id);
    EXPECT_EQ(count("meeting_people"), 0);
    EXPECT_EQ(count("notes WHERE enhanced_md = ''"), 1);
}

TEST_F(MeetingTextsTest, WordsOfAMeetingWhoseRecordWasNotSeenThisSessionAreRefused) {
    // A row from an earlier session: its record (and so whether it is protected) is not known yet.
    const Uuid id = insertMeetingRow(1000);
    const std::string refusal = "This meeting's words are not indexed until its record is.";
    EXPECT_EQ(storageErrorOf([&] { database->replaceRawNotes({RawNote{0, "secret", true}}, id); }).text(), refusal);
    EXPECT_EQ(storageErrorOf([&] { database->saveEnhancedNotes("secret", id, Instant()); }).text(), refusal);
    EXPECT_EQ(storageErrorOf([&] { database->replaceTranscript(TranscriptDocument(id, {segment(0, 1, "secret")})); }).text(), refusal);
    EXPECT_EQ(count("raw_note_lines") + count("notes") + count("transcript_segments"), 0);
    database->upsertMeeting(MeetingMetadata(id, "Row", Instant::fromSecondsSince1970(1), std::nullopt,
                                            MeetingStatus::ready, "general", MeetingCaptureMode::conversation));
    database->replaceRawNotes({RawNote{0, "now fine", true}}, id);
    EXPECT_EQ(count("raw_note_lines"), 1);
}

} // namespace
} // namespace lumivane::testing
