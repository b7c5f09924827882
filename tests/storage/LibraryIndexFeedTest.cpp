#include "storage/LibraryIndexFeed.h"

#include "core/Edits/MeetingEdits.h"
#include "core/concurrency/FakeClock.h"
#include "storage/SQLiteConnection.h"

#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace lumivane::testing {
namespace {

namespace fs = std::filesystem;

struct MeetingFiles {
    std::vector<std::string> transcript; // one line per entry, 1 s apart
    std::optional<std::string> rawNotes;
    std::optional<std::string> enhanced;
    std::optional<std::string> summary;
};

// A real library folder under a private home and a real index file beside it, as the application
// keeps them.
class LibraryIndexFeedTest : public ::testing::Test {
protected:
    MeetingMetadata record(const std::string& title, double startedAt = 1'750'000'000) {
        return MeetingMetadata(Uuid::random(), title, Instant::fromSecondsSince1970(startedAt), std::nullopt,
                               MeetingStatus::ready, "general", MeetingCaptureMode::conversation);
    }

    MeetingArtifacts write(const MeetingMetadata& metadata, const MeetingFiles& files) {
        const fs::path folder = store.plannedArtifacts(metadata).directory();
        const MeetingArtifacts artifacts = fs::exists(folder) ? store.artifacts(folder) : store.createMeeting(metadata);
        store.save(metadata, artifacts);
        rewrite(metadata.id, artifacts, files);
        return artifacts;
    }

    void rewrite(const Uuid& id, const MeetingArtifacts& artifacts, const MeetingFiles& files) {
        if (!files.transcript.empty()) store.save(transcriptOf(id, files.transcript), artifacts);
        if (files.rawNotes) store.saveText(*files.rawNotes, artifacts.rawNotes());
        if (files.enhanced) store.saveText(*files.enhanced, artifacts.enhancedNotes());
        if (files.summary) store.saveText(*files.summary, artifacts.smartSummary());
    }

    static TranscriptDocument transcriptOf(const Uuid& id, const std::vector<std::string>& lines) {
        std::vector<TranscriptSegment> segments;
        std::int64_t start = 0;
        for (const std::string& line : lines) {
            segments.push_back(TranscriptSegment::make(start, start + 900, AudioChannel::system, "Them", line));
            start += 1000;
        }
        return TranscriptDocument(id, std::move(segments));
    }

    // Every meeting of the library, as the application lists it when it starts.
    std::vector<LibraryIndexFeed::LibraryMeeting> library() {
        std::vector<LibraryIndexFeed::LibraryMeeting> meetings;
        if (!fs::exists(store.rootDirectory())) return meetings;
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(store.rootDirectory())) folders.push_back(entry.path());
        std::sort(folders.begin(), folders.end());
        for (const fs::path& folder : folders) {
            const MeetingArtifacts artifacts = store.artifacts(folder);
            meetings.push_back({store.loadMetadata(artifacts), artifacts});
        }
        return meetings;
    }

    // Opens the index and reconciles it with the library, as a start of the application does.
    std::vector<std::string> start() {
        opened = LibraryIndexFeed::open(indexURL, clock);
        EXPECT_TRUE(opened.database) << opened.issue.value_or("");
        if (!opened.database) return {"no database"};
        const bool full = LibraryIndexFeed::needsFullRebuild(opened);
        return LibraryIndexFeed::reconcile(library(), store, *opened.database, full, clock);
    }

    void stop() { opened = {}; }

    Uuid storedMeetingRow(const std::string& title) {
        const MeetingMetadata metadata = record(title);
        database().upsertMeeting(metadata);
        return metadata.id;
    }

    MeetingDatabase& database() { return *opened.database; }

    std::set<Uuid> meetingsFound(const std::string& query) {
        std::set<Uuid> found;
        for (const MeetingSearchResult& hit : database().search(query, 50)) found.insert(hit.meetingID);
        return found;
    }

    std::set<Uuid> indexedIDs() {
        std::set<Uuid> ids;
        for (const MeetingMetadata& meeting : database().listMeetings()) ids.insert(meeting.id);
        return ids;
    }

    // The header field as another reader of the file sees it.
    std::int64_t applicationID() {
        storage::SQLiteConnection side(indexURL, true);
        return side.scalarInt("PRAGMA application_id", "reading the stamp");
    }

    void setApplicationID(int value) {
        storage::SQLiteConnection side(indexURL, false);
        side.execute("PRAGMA application_id = " + std::to_string(value), "stamping");
    }

    std::vector<std::string> ownTodoTexts(const Uuid& id) {
        std::vector<std::string> texts;
        for (const HubTodoRow& row : database().openTodos({id}, std::nullopt, 0)) {
            if (row.source == HubItemSource::own) texts.push_back(row.text);
        }
        return texts;
    }

    TestEnvironment env;
    FakeClock clock;
    ArtifactStore store{env.libraryRoot() / "meetings"};
    fs::path indexURL = env.libraryRoot() / "lumivane.sqlite3";
    LibraryIndexFeed::Opened opened;
};

TEST_F(LibraryIndexFeedTest, AFreshIndexIsBuiltWholeStampedAndNotRebuiltAtTheNextStart) {
    const MeetingMetadata planning = record("Planning");
    write(planning, {{"We went through the budget review"},
                     "follow up on hiring\n- [ ] send the deck\n- [x] book the room",
                     "## Decisions\n- Move to Kubernetes",
                     std::nullopt});
    const MeetingMetadata standup = record("Standup", 1'750'100'000);
    write(standup, {{"the budget is fine"}, std::nullopt, std::nullopt, std::nullopt});

    opened = LibraryIndexFeed::open(indexURL, clock);
    ASSERT_TRUE(opened.database);
    EXPECT_TRUE(opened.isNew);
    EXPECT_FALSE(opened.issue);
    EXPECT_TRUE(LibraryIndexFeed::needsFullRebuild(opened));
    EXPECT_EQ(applicationID(), 0);

    EXPECT_EQ(LibraryIndexFeed::reconcile(library(), store, database(), true, clock), std::vector<std::string>{});
    EXPECT_EQ(meetingsFound("budget"), (std::set<Uuid>{planning.id, standup.id}));
    const auto hiring = database().search("hiring", 10);
    ASSERT_EQ(hiring.size(), 1u);
    EXPECT_EQ(hiring[0].document, MeetingSearchDocument::rawNote);
    const auto kubernetes = database().search("kubernetes", 10);
    ASSERT_EQ(kubernetes.size(), 1u);
    EXPECT_EQ(kubernetes[0].document, MeetingSearchDocument::enhancedNote);
    EXPECT_EQ(ownTodoTexts(planning.id), std::vector<std::string>{"send the deck"});
    EXPECT_EQ(applicationID(), LibraryIndexFeed::stamp);

    stop();
    opened = LibraryIndexFeed::open(indexURL, clock);
    ASSERT_TRUE(opened.database);
    EXPECT_FALSE(opened.isNew);
    EXPECT_FALSE(LibraryIndexFeed::needsFullRebuild(opened));
}

TEST_F(LibraryIndexFeedTest, AMeetingShowsInTheIndexWhenWrittenChangedDeletedAndRestored) {
    ASSERT_EQ(start(), std::vector<std::string>{});

    MeetingMetadata meeting = record("First draft");
    const MeetingArtifacts artifacts = write(meeting, {{"alpha launch plan"}, "alpha notes", std::nullopt, std::nullopt});
    LibraryIndexFeed::indexMeeting(meeting, artifacts, store, database(), clock);
    EXPECT_EQ(meetingsFound("alpha"), std::set<Uuid>{meeting.id});

    meeting.title = "Final plan";
    write(meeting, {{"omega launch plan"}, "omega notes", std::nullopt, std::nullopt});
    LibraryIndexFeed::indexMeeting(meeting, artifacts, store, database(), clock);
    EXPECT_TRUE(meetingsFound("alpha").empty());
    EXPECT_EQ(meetingsFound("omega"), std::set<Uuid>{meeting.id});
    EXPECT_EQ(database().loadMeeting(meeting.id)->title, "Final plan");

    const fs::path deleted = env.libraryRoot() / "recently-deleted" / artifacts.directory().filename();
    fs::create_directories(deleted.parent_path());
    fs::rename(artifacts.directory(), deleted);
    EXPECT_EQ(LibraryIndexFeed::reconcile(library(), store, database(), false, clock), std::vector<std::string>{});
    EXPECT_FALSE(database().loadMeeting(meeting.id));
    EXPECT_TRUE(meetingsFound("omega").empty());

    fs::rename(deleted, artifacts.directory());
    EXPECT_EQ(LibraryIndexFeed::reconcile(library(), store, database(), false, clock), std::vector<std::string>{});
    EXPECT_EQ(database().loadMeeting(meeting.id)->title, "Final plan");
    EXPECT_EQ(meetingsFound("omega"), std::set<Uuid>{meeting.id});
}

TEST_F(LibraryIndexFeedTest, ALibraryChangedWhileTheFeedWasStoppedIsCaughtUpAtStart) {
    MeetingMetadata kept = record("Kept");
    write(kept, {{"quarterly numbers"}, std::nullopt, std::nullopt, std::nullopt});
    const MeetingMetadata removed = record("Removed", 1'750'200'000);
    const MeetingArtifacts removedFolder = write(removed, {{"obsolete topic"}, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_EQ(start(), std::vector<std::string>{});
    stop();

    fs::remove_all(removedFolder.directory());
    kept.title = "Kept, renamed";
    write(kept, {});
    const MeetingMetadata added = record("Added", 1'750'300'000);
    write(added, {{"brand new roadmap"}, "roadmap owner is Ana", std::nullopt, std::nullopt});

    opened = LibraryIndexFeed::open(indexURL, clock);
    ASSERT_TRUE(opened.database);
    EXPECT_FALSE(opened.isNew);
    ASSERT_FALSE(LibraryIndexFeed::needsFullRebuild(opened));
    EXPECT_EQ(LibraryIndexFeed::reconcile(library(), store, database(), false, clock), std::vector<std::string>{});

    EXPECT_EQ(indexedIDs(), (std::set<Uuid>{kept.id, added.id}));
    EXPECT_EQ(database().loadMeeting(kept.id)->title, "Kept, renamed");
    EXPECT_EQ(meetingsFound("roadmap"), std::set<Uuid>{added.id});
    EXPECT_TRUE(meetingsFound("obsolete").empty());
    EXPECT_EQ(meetingsFound("quarterly"), std::set<Uuid>{kept.id});
}

TEST_F(LibraryIndexFeedTest, AnIndexThatCannotBeOpenedIsMovedAsideAndRebuilt) {
    const MeetingMetadata meeting = record("Planning");
    write(meeting, {{"budget review"}, std::nullopt, std::nullopt, std::nullopt});
    fs::create_directories(indexURL.parent_path());
    const std::string garbage(8192, 'x');
    writeFile(indexURL, garbage);

    opened = LibraryIndexFeed::open(indexURL, clock);
    ASSERT_TRUE(opened.database) << opened.issue.value_or("");
    EXPECT_TRUE(opened.isNew);
    EXPECT_FALSE(opened.issue);
    const fs::path aside = indexURL.string() + ".unreadable-20260101-000000";
    EXPECT_EQ(readFile(aside), garbage);

    ASSERT_TRUE(LibraryIndexFeed::needsFullRebuild(opened));
    EXPECT_EQ(LibraryIndexFeed::reconcile(library(), store, database(), true, clock), std::vector<std::string>{});
    EXPECT_EQ(meetingsFound("budget"), std::set<Uuid>{meeting.id});
    EXPECT_EQ(applicationID(), LibraryIndexFeed::stamp);
}

TEST_F(LibraryIndexFeedTest, AnIndexOfANewerBuildMovesAsideWholeWithItsJournalAndUnderAFreeName) {
    // A file already holds the dated name: it is left as it is.
    fs::create_directories(indexURL.parent_path());
    const fs::path taken = indexURL.string() + ".unreadable-20260101-000000";
    writeFile(taken, "an earlier one");

    // Another process keeps the newer index open, so its last writes are still in the "-wal" file.
    auto newer = std::make_unique<storage::SQLiteConnection>(indexURL, false);
    newer->execute("PRAGMA journal_mode = WAL; CREATE TABLE future (x); INSERT INTO future VALUES ('kept');"
                   "PRAGMA user_version = 99",
                   "writing a newer index");
    ASSERT_TRUE(fs::exists(indexURL.string() + "-wal"));

    opened = LibraryIndexFeed::open(indexURL, clock);
    ASSERT_TRUE(opened.database) << opened.issue.value_or("");
    EXPECT_TRUE(opened.isNew);
    EXPECT_EQ(database().schemaVersion(), MeetingDatabase::latestSchemaVersion);
    EXPECT_EQ(readFile(taken), "an earlier one");

    const fs::path aside = taken.string() + "-2";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_TRUE(fs::exists(aside.string() + suffix)) << suffix;
    }
    {
        storage::SQLiteConnection reader(aside, true);
        EXPECT_EQ(reader.scalarInt("PRAGMA user_version", "reading"), 99);
        EXPECT_EQ(reader.scalarText("SELECT x FROM future", "reading"), "kept");
    }
    stop();
    newer.reset();
}

TEST_F(LibraryIndexFeedTest, AnIndexThatCannotBeCreatedSaysWhy) {
    writeFile(env.root() / "occupied", "a file where the index folder should be");
    const auto result = LibraryIndexFeed::open(env.root() / "occupied" / "lumivane.sqlite3", clock);
    EXPECT_FALSE(result.database);
    EXPECT_FALSE(result.isNew);
    ASSERT_TRUE(result.issue);
    EXPECT_EQ(result.issue->rfind("The search index could not be created: ", 0), 0u) << *result.issue;
    EXPECT_FALSE(LibraryIndexFeed::needsFullRebuild(result));
}

TEST_F(LibraryIndexFeedTest, AnotherStampRebuildsWholeAndAFailedMeetingLeavesTheIndexUnstamped) {
    const MeetingMetadata good = record("Good");
    write(good, {{"budget review"}, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_EQ(start(), std::vector<std::string>{});
    stop();
    setApplicationID(7);

    const MeetingMetadata bad = record("Bad", 1'750'100'000);
    const MeetingArtifacts badFolder = write(bad, {});
    writeFile(env.root() / "elsewhere.json", "{}");
    fs::create_symlink(env.root() / "elsewhere.json", badFolder.transcript());

    opened = LibraryIndexFeed::open(indexURL, clock);
    ASSERT_TRUE(opened.database);
    ASSERT_TRUE(LibraryIndexFeed::needsFullRebuild(opened));
    const auto problems = LibraryIndexFeed::reconcile(library(), store, database(), true, clock);
    ASSERT_EQ(problems.size(), 1u);
    const std::string expected =
        bad.id.lowercased() + ": " + ArtifactStoreError(ArtifactStoreError::Kind::unsafeArtifact, badFolder.transcript()).what();
    EXPECT_EQ(problems[0], expected);
    EXPECT_EQ(meetingsFound("budget"), std::set<Uuid>{good.id});
    EXPECT_EQ(applicationID(), 7);
    EXPECT_TRUE(LibraryIndexFeed::needsFullRebuild(opened));
}

TEST_F(LibraryIndexFeedTest, AnEmptiedLibraryEmptiesTheIndexAndAFullRebuildStillStamps) {
    const MeetingMetadata meeting = record("Gone");
    const MeetingArtifacts artifacts = write(meeting, {{"budget review"}, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_EQ(start(), std::vector<std::string>{});
    setApplicationID(0);
    fs::remove_all(artifacts.directory());

    EXPECT_EQ(LibraryIndexFeed::reconcile(library(), store, database(), true, clock), std::vector<std::string>{});
    EXPECT_TRUE(indexedIDs().empty());
    EXPECT_TRUE(meetingsFound("budget").empty());
    EXPECT_EQ(applicationID(), LibraryIndexFeed::stamp);
}

TEST_F(LibraryIndexFeedTest, APausedMeetingIsIndexedAsRecordingAndDoesNotHoldBackTheStamp) {
    MeetingMetadata paused = record("On hold");
    paused.status = MeetingStatus::paused;
    write(paused, {{"paused words"}, std::nullopt, std::nullopt, std::nullopt});

    EXPECT_EQ(start(), std::vector<std::string>{});
    EXPECT_EQ(database().loadMeeting(paused.id)->status, MeetingStatus::recording);
    EXPECT_EQ(meetingsFound("paused"), std::set<Uuid>{paused.id});
    EXPECT_EQ(applicationID(), LibraryIndexFeed::stamp);
}

TEST_F(LibraryIndexFeedTest, TheWrittenNoteIsEnhancedBeforeSummaryAndDatedAtIndexing) {
    ASSERT_EQ(start(), std::vector<std::string>{});
    const MeetingMetadata both = record("Both");
    const MeetingArtifacts bothFolder = write(both, {{}, std::nullopt, "enhanced words", "summary words"});
    const MeetingMetadata summaryOnly = record("Summary", 1'750'100'000);
    const MeetingArtifacts summaryFolder = write(summaryOnly, {{}, std::nullopt, std::nullopt, "summary words"});

    clock.setNow(Instant::fromSecondsSince1970(1'800'000'000));
    LibraryIndexFeed::indexMeeting(both, bothFolder, store, database(), clock);
    LibraryIndexFeed::indexMeeting(summaryOnly, summaryFolder, store, database(), clock);

    const auto stored = database().loadEnhancedNotes(both.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->markdown, "enhanced words");
    EXPECT_EQ(stored->enhancedAt, Instant::fromSecondsSince1970(1'800'000'000));
    EXPECT_EQ(database().loadEnhancedNotes(summaryOnly.id)->markdown, "summary words");
}

TEST_F(LibraryIndexFeedTest, TranscriptsAreIndexedWithTheirHandEdits) {
    ASSERT_EQ(start(), std::vector<std::string>{});
    const MeetingMetadata meeting = record("Edited");
    const MeetingArtifacts artifacts = write(meeting, {{"we met kuber nettis people", "second line"}, std::nullopt, std::nullopt, std::nullopt});
    MeetingEdits edits(meeting.id);
    edits.setLine(transcriptOf(meeting.id, {"we met kuber nettis people"}).segments[0], "we met Kubernetes people",
                  std::nullopt, clock.now());
    store.saveText(edits.encoded(), artifacts.edits());

    LibraryIndexFeed::indexMeeting(meeting, artifacts, store, database(), clock);
    EXPECT_EQ(meetingsFound("kubernetes"), std::set<Uuid>{meeting.id});
    EXPECT_TRUE(meetingsFound("nettis").empty());
    EXPECT_EQ(meetingsFound("second"), std::set<Uuid>{meeting.id});
}

TEST_F(LibraryIndexFeedTest, WithoutTypedNotesLinksAndOwnTodosGoButIndexedLinesStay) {
    ASSERT_EQ(start(), std::vector<std::string>{});
    const MeetingMetadata meeting = record("Notes");
    const MeetingArtifacts artifacts = write(meeting, {{}, "ideas for launch\n- [ ] call Ana", std::nullopt, std::nullopt});
    LibraryIndexFeed::indexMeeting(meeting, artifacts, store, database(), clock);
    ASSERT_EQ(ownTodoTexts(meeting.id), std::vector<std::string>{"call Ana"});
    const Uuid other = storedMeetingRow("Other");
    database().replaceLinks({{other, 5}}, meeting.id);

    fs::remove(artifacts.rawNotes());
    LibraryIndexFeed::indexMeeting(meeting, artifacts, store, database(), clock);
    EXPECT_TRUE(ownTodoTexts(meeting.id).empty());
    EXPECT_TRUE(database().links(meeting.id).empty());
    EXPECT_EQ(meetingsFound("launch"), std::set<Uuid>{meeting.id});
}

TEST_F(LibraryIndexFeedTest, AProtectedMeetingKeepsItsRowButNoTypedWordsAndASealedOneNoWordsAtAll) {
    ASSERT_EQ(start(), std::vector<std::string>{});
    struct Case {
        const char* requirement;
        bool transcriptStays;
    };
    for (const Case& c : {Case{"future-format/2", true}, Case{"sealed-folder/1", false}}) {
        SCOPED_TRACE(c.requirement);
        MeetingMetadata meeting = record("Secret");
        const MeetingArtifacts artifacts =
            write(meeting, {{"budget review"}, "private plans\n- [ ] call Ana", "written summary", std::nullopt});
        LibraryIndexFeed::indexMeeting(meeting, artifacts, store, database(), clock);
        ASSERT_EQ(meetingsFound("private"), std::set<Uuid>{meeting.id});

        // The folder now holds its texts in a form this build cannot read; reading any would fail.
        meeting.requirements = {c.requirement};
        meeting.title = "Secret, protected";
        writeFile(artifacts.transcript(), "not json");
        writeFile(artifacts.enhancedNotes(), "LVSF1\nsealed");
        LibraryIndexFeed::indexMeeting(meeting, artifacts, store, database(), clock);

        EXPECT_EQ(database().loadMeeting(meeting.id)->title, "Secret, protected");
        EXPECT_TRUE(meetingsFound("private").empty());
        EXPECT_TRUE(ownTodoTexts(meeting.id).empty());
        EXPECT_TRUE(database().notesEditedAt(meeting.id));
        EXPECT_EQ(meetingsFound("budget").count(meeting.id), c.transcriptStays ? 1u : 0u);
        EXPECT_EQ(meetingsFound("summary").count(meeting.id), c.transcriptStays ? 1u : 0u);
    }
}

TEST_F(LibraryIndexFeedTest, TheNotesEditTimeIsTakenFromTheTypedNotesOnlyWhileThereIsNone) {
    ASSERT_EQ(start(), std::vector<std::string>{});
    const MeetingMetadata meeting = record("Edited");
    const MeetingArtifacts artifacts = write(meeting, {{}, "typed", std::nullopt, std::nullopt});
    database().upsertMeeting(meeting);

    struct stat info {};
    ASSERT_EQ(::stat(artifacts.rawNotes().c_str(), &info), 0);
    LibraryIndexFeed::fillNotesEditedAt(artifacts, meeting.id, database());
    const auto filled = database().notesEditedAt(meeting.id);
    ASSERT_TRUE(filled);
    EXPECT_NEAR(filled->secondsSince1970(), static_cast<double>(info.st_mtim.tv_sec), 1.0);

    database().setNotesEditedAt(Instant::fromSecondsSince1970(1'000'000), meeting.id, false);
    LibraryIndexFeed::fillNotesEditedAt(artifacts, meeting.id, database());
    EXPECT_EQ(database().notesEditedAt(meeting.id), Instant::fromSecondsSince1970(1'000'000));

    // A meeting the index does not hold is no error.
    EXPECT_NO_THROW(LibraryIndexFeed::fillNotesEditedAt(artifacts, Uuid::random(), database()));
}

TEST_F(LibraryIndexFeedTest, TypedNotesAloneReplaceLinesAndOwnTodos) {
    ASSERT_EQ(start(), std::vector<std::string>{});
    const MeetingMetadata meeting = record("Notes");
    database().upsertMeeting(meeting);

    LibraryIndexFeed::indexMyNotes("first idea\n- [ ] draft the memo\n- [x] send invites", meeting.id, database(), clock);
    EXPECT_EQ(meetingsFound("idea"), std::set<Uuid>{meeting.id});
    EXPECT_EQ(ownTodoTexts(meeting.id), std::vector<std::string>{"draft the memo"});
    EXPECT_EQ(database().doneTodos({meeting.id}).size(), 1u);

    LibraryIndexFeed::clearMyNotes(meeting.id, database(), clock);
    EXPECT_TRUE(ownTodoTexts(meeting.id).empty());
    EXPECT_TRUE(database().doneTodos({meeting.id}).empty());
    EXPECT_EQ(meetingsFound("idea"), std::set<Uuid>{meeting.id});

    EXPECT_EQ(storageErrorOf([&] { LibraryIndexFeed::indexMyNotes("words", Uuid::random(), database(), clock); }).kind(),
              LumivaneStorageError::Kind::meetingNotFound);
}

} // namespace
} // namespace lumivane::testing
