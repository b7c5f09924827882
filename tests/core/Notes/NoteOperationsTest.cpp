#include "core/Library/ArtifactStore.h"
#include "core/Library/LibraryWriteCoordinator.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/Notes/NoteDocumentStore.h"
#include "core/Notes/NoteOperations.h"
#include "core/concurrency/FakeClock.h"
#include "core/concurrency/ManualMainExecutor.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

class NoteOperationsTest : public ::testing::Test {
protected:
    testing::TestEnvironment env;
    ArtifactStore store{env.libraryRoot()};
    NoteDraft draft{*Uuid::parse("0A0B0C0D-0000-4000-8000-000000000001"), std::nullopt,
                    Instant::fromSecondsSince1970(1'767'225'600), std::nullopt};

    fs::path plannedNote() const
    {
        return store.plannedArtifacts(NoteOperations::draftMetadata(draft, "Untitled", false)).rawNotes();
    }
};

TEST_F(NoteOperationsTest, ADraftGetsItsFolderWithTheFirstTextThatIsNotBlank)
{
    using Kind = NoteWriteDecision::Kind;
    const auto note = plannedNote();
    EXPECT_EQ(NoteOperations::writeDecision(std::nullopt, store, false, "text", note).kind, Kind::write);
    EXPECT_EQ(NoteOperations::writeDecision(draft, store, false, " \t\n\r\n", note).kind, Kind::skip);
    EXPECT_EQ(NoteOperations::writeDecision(draft, store, false, "x", note), NoteWriteDecision::writeAfterCreating(draft));
    EXPECT_EQ(NoteOperations::writeDecision(draft, store, false, "x", note.parent_path() / "enhanced.md").kind, Kind::write);

    // The same file reached through "..", "." and a link still counts as the draft's.
    fs::create_directories(env.libraryRoot());
    fs::create_directory_symlink(env.libraryRoot(), env.root() / "library-link");
    const auto roundabout = env.root() / "library-link" / "." / note.parent_path().filename() / ".." /
        note.parent_path().filename() / "raw-notes.md";
    EXPECT_EQ(NoteOperations::writeDecision(draft, store, false, "x", roundabout).kind, Kind::writeAfterCreating);

    int prepared = 0;
    const auto artifacts = NoteOperations::createNoteDirectory(draft, store, true, [&](MeetingMetadata& record) {
        ++prepared;
        EXPECT_EQ(record.title, "Untitled");
        EXPECT_TRUE(record.keepOnDevice);
        record.title = "Prepared";
    });
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(artifacts.rawNotes(), note);
    EXPECT_EQ(store.loadMetadata(artifacts).title, "Prepared");
    EXPECT_EQ(store.loadMetadata(artifacts).kind, "note");
    EXPECT_EQ(NoteOperations::writeDecision(draft, store, false, " ", note).kind, Kind::write);
    EXPECT_ANY_THROW(NoteOperations::createNoteDirectory(draft, store, false));

    // A failing preparation creates nothing.
    NoteDraft other = draft;
    other.id = Uuid::random();
    EXPECT_THROW(NoteOperations::createNoteDirectory(other, store, false,
                                                     [](MeetingMetadata&) { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(store.plannedArtifacts(NoteOperations::draftMetadata(other, "Untitled", false)).directory()));
}

TEST_F(NoteOperationsTest, CreateNoteFilesTheOtherVersionLikeTheOriginal)
{
    auto like = NoteOperations::draftMetadata(draft, "Budget", true);
    like.folderID = Uuid::random();
    const auto made = NoteOperations::createNote("Budget (from another device)", "[t=00:00:01] theirs", like, store);
    EXPECT_NE(made.id, like.id);
    EXPECT_EQ(made.folderID, like.folderID);
    EXPECT_TRUE(made.keepOnDevice);
    EXPECT_TRUE(made.titleIsUserOwned);
    EXPECT_EQ(made.templateID, "general");
    EXPECT_EQ(store.loadText(store.plannedArtifacts(made).rawNotes()), "[t=00:00:01] theirs");
}

TEST_F(NoteOperationsTest, TitlesFollowTheFirstLineOfFreeNotesOnly)
{
    auto note = NoteOperations::draftMetadata(draft, "Untitled", false);
    const auto redact = [](std::string_view text) { return std::string(text); };
    EXPECT_EQ(NoteOperations::followedTitle(note, "", redact), std::nullopt);
    EXPECT_EQ(NoteOperations::followedTitle(note, "# Plan [Secret](lumivane://m)", redact), "Plan Secret");
    EXPECT_EQ(NoteOperations::followedTitle(note, "# Plan [Secret](lumivane://m)",
                                            [](std::string_view) { return std::string("# Plan [A meeting](x)"); }),
              "Plan A meeting");
    note.title = "Plan";
    EXPECT_EQ(NoteOperations::followedTitle(note, "", redact), "Untitled");
    note.titleIsUserOwned = true;
    EXPECT_EQ(NoteOperations::followedTitle(note, "Other", redact), std::nullopt);
    auto meeting = note;
    meeting.titleIsUserOwned = false;
    meeting.kind.reset();
    EXPECT_EQ(NoteOperations::followedTitle(meeting, "Other", redact), std::nullopt);
    EXPECT_EQ(noteRowLabel(meeting), std::nullopt);
    EXPECT_EQ(noteRowLabel(note), "Note");
    meeting.kind = "note";
    meeting.calendarEvent = MeetingCalendarEvent{};
    EXPECT_EQ(noteRowLabel(meeting), "Prepared");

    const auto now = Instant::fromSecondsSince1970(77);
    const auto pinned = NoteOperations::togglingPin(note, now);
    EXPECT_EQ(pinned.pinnedAt, now);
    EXPECT_EQ(NoteOperations::togglingPin(pinned, now).pinnedAt, std::nullopt);

    using Item = std::pair<int, std::optional<Instant>>;
    const std::vector<Item> items{{1, std::nullopt}, {2, Instant::fromSecondsSince1970(5)},
                                  {3, Instant::fromSecondsSince1970(9)}, {4, Instant::fromSecondsSince1970(5)}};
    const auto [first, rest] = MeetingPinning::split(items, [](const Item& item) { return item.second; });
    EXPECT_EQ(first, (std::vector<Item>{items[2], items[1], items[3]}));
    EXPECT_EQ(rest, (std::vector<Item>{items[0]}));
    EXPECT_TRUE(MeetingPinning::split(std::vector<Item>{}, [](const Item& item) { return item.second; }).first.empty());
}

TEST_F(NoteOperationsTest, RecordingFromANoteMarksTypedNotesFirst)
{
    const auto artifacts = NoteOperations::createNoteDirectory(draft, store, false);
    const auto marker = artifacts.directory() / ".notes-before-recording";

    store.saveText(" \n\t", artifacts.rawNotes());
    EXPECT_EQ(NoteOperations::prepareForRecording(artifacts, store, nullptr), NoteOperations::RecordingPreparation::ready);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(notesWereTypedBeforeRecording(store, artifacts));

    std::vector<LibraryWriteCoordinator::Write> told;
    const auto token = LibraryWriteCoordinator::addObserver([&](const auto& write) { told.push_back(write); });
    store.saveText("Agenda", artifacts.rawNotes());
    told.clear();
    EXPECT_EQ(NoteOperations::prepareForRecording(artifacts, store, nullptr), NoteOperations::RecordingPreparation::ready);
    LibraryWriteCoordinator::removeObserver(token);
    ASSERT_TRUE(fs::exists(marker));
    EXPECT_EQ(testing::readFile(marker), "notes were typed before this recording\n");
    struct stat info {};
    ASSERT_EQ(::stat(marker.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].url, marker);
    store.saveText("[t=00:00:03] later", artifacts.rawNotes());
    EXPECT_TRUE(notesWereTypedBeforeRecording(store, artifacts)) << "the marker stays";

    const auto record = store.loadMetadata(artifacts);
    const auto recording = recordingFromNote(record, Instant::fromSecondsSince1970(9), MeetingCaptureMode::inPerson,
                                             std::nullopt);
    EXPECT_FALSE(recording.kind);
    EXPECT_EQ(recording.status, MeetingStatus::recording);
    EXPECT_EQ(recording.templateID, "general");
    EXPECT_EQ(recording.id, record.id);
    EXPECT_EQ(recordingFromNote(record, Instant(), MeetingCaptureMode::conversation, "sales").templateID, "sales");
}

TEST_F(NoteOperationsTest, AnOpenConflictMustBeSettledBeforeRecording)
{
    const auto artifacts = NoteOperations::createNoteDirectory(draft, store, false);
    ManualMainExecutor main;
    FakeClock clock;
    NoteDocumentStore::Options options;
    options.disk = NoteDocumentDisk::plainFiles("1a2b3c4d");
    auto documents = NoteDocumentStore::make(std::move(options), main, clock);
    const auto document = documents->document(draft.id, artifacts.rawNotes());
    document->editorDidChange("mine", std::nullopt);
    document->diskDidChange(std::string(""));
    document->diskDidChange(std::string(" "));
    ASSERT_TRUE(document->conflict());
    EXPECT_EQ(NoteOperations::prepareForRecording(artifacts, store, document),
              NoteOperations::RecordingPreparation::chooseVersionFirst);
    EXPECT_FALSE(fs::exists(artifacts.directory() / ".notes-before-recording"));

    document->resolveConflict(true);
    EXPECT_EQ(NoteOperations::prepareForRecording(artifacts, store, document), NoteOperations::RecordingPreparation::ready);
    EXPECT_TRUE(notesWereTypedBeforeRecording(store, artifacts));

    fs::remove_all(artifacts.directory());
    testing::writeFile(artifacts.rawNotes(), "typed");
    fs::create_directory(artifacts.directory() / ".notes-before-recording"); // cannot be replaced by a file
    EXPECT_EQ(NoteOperations::prepareForRecording(artifacts, store, nullptr),
              NoteOperations::RecordingPreparation::ready)
        << "a folder the store refuses gives no text, so nothing to protect";
}

TEST(NotesBeforeRecording, HoldsWhenALineWasTypedWithoutATime)
{
    EXPECT_TRUE(NotesBeforeRecording::hold(std::nullopt, true));
    EXPECT_FALSE(NotesBeforeRecording::hold(std::nullopt, false));
    EXPECT_FALSE(NotesBeforeRecording::hold(std::string(""), false));
    EXPECT_FALSE(NotesBeforeRecording::hold(std::string("[t=00:00:01] a\n[t=00:00:02] b"), false));
    EXPECT_TRUE(NotesBeforeRecording::hold(std::string("[t=00:00:01] a\nb"), false));
}

} // namespace
} // namespace lumivane
