#include "WiringFixture.h"

#include "core/Edits/MeetingEditsStore.h"
#include "core/concurrency/Cancellation.h"
#include "storage/LumivaneStorageError.h"

namespace lumivane::testing {
namespace {

// A full model over a real library, folder catalog and index file.
class LibraryEditsTest : public WiringTest {
protected:
    std::shared_ptr<LumivaneAppModel> model;
    MeetingFolder work{Uuid::random(), "Work", Instant::fromSecondsSince1970(1'700'000'000)};
    MeetingFolder kept{Uuid::random(), "Private", Instant::fromSecondsSince1970(1'700'000'000)};

    void SetUp() override {
        kept.keepOnDevice = true;
        MeetingFolderStore(environment.libraryRoot() / "folders.json").saveFolders({work, kept});
    }

    void build() {
        model = makeWired(true);
        ASSERT_TRUE(model->database);
        for (const auto& item : model->meetings())
            model->database->upsertMeeting(item.metadata);
    }

    MeetingListItem withTranscript(const std::string& title) {
        auto item = saveMeeting(title, clock.now() - 3600);
        library().save(TranscriptDocument(item.id(),
                                          {TranscriptSegment::make(0, 2000, AudioChannel::system, "Speaker 1", "Budget first"),
                                           TranscriptSegment::make(2000, 4000, AudioChannel::microphone, std::nullopt, "Sure")}),
                       item.artifacts);
        return item;
    }

    const MeetingListItem& listed(const Uuid& id) {
        for (const auto& item : model->meetings())
            if (item.id() == id)
                return item;
        throw std::runtime_error("not listed");
    }
};

TEST_F(LibraryEditsTest, RenamingASpeakerRewritesTheTranscriptTheEditsAndTheIndex) {
    const auto meeting = withTranscript("Review");
    updateEdits(library(), meeting.artifacts, meeting.id(), [](MeetingEdits& edits) {
        edits.setLine(TranscriptSegment::make(2000, 4000, AudioChannel::microphone, std::nullopt, "Sure"),
                      std::string("Sure thing"), std::string("Speaker 1"), Instant());
    });
    build();
    const auto revision = model->linkRevision;

    model->renameSpeaker("Speaker 1", "Dana", meeting);
    const auto saved = library().loadTranscript(meeting.artifacts);
    EXPECT_EQ(saved.segments[0].speaker, "Dana");
    EXPECT_EQ(saved.segments[1].speaker, "Me");
    EXPECT_EQ(model->linkRevision, revision + 1) << "the list was reloaded";
    main.runPending();
    const auto indexed = model->database->loadTranscript(meeting.id());
    ASSERT_TRUE(indexed);
    EXPECT_EQ(indexed->segments[0].speaker, "Dana");
    const auto edits = loadEdits(library(), meeting.artifacts, meeting.id());
    EXPECT_NE(edits.encoded().find("Dana"), std::string::npos) << "the hand edits carry the new name";
    EXPECT_EQ(indexed->segments[1].speaker, "Dana") << "the index holds the transcript as the user sees it";

    // A name no line carries changes no file.
    const auto before = readFile(meeting.artifacts.transcript());
    model->renameSpeaker("Nobody", "Kim", listed(meeting.id()));
    EXPECT_EQ(readFile(meeting.artifacts.transcript()), before);
    EXPECT_FALSE(model->notice());
}

TEST_F(LibraryEditsTest, RenamingIsRefusedWhileRecordingAndReportedWhenTheFileCannotBeRead) {
    const auto meeting = withTranscript("Review");
    build();
    model->activeMeetingID.set(meeting.id());
    EXPECT_FALSE(model->canRenameSpeakers(meeting));
    model->renameSpeaker("Speaker 1", "Dana", meeting);
    EXPECT_EQ(library().loadTranscript(meeting.artifacts).segments[0].speaker, "Speaker 1");
    model->activeMeetingID.set(std::nullopt);

    writeFile(meeting.artifacts.transcript(), "{ damaged");
    model->renameSpeaker("Speaker 1", "Dana", meeting);
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Could not rename the speaker");
    EXPECT_EQ(model->notice()->message.rfind("The transcript is unchanged. ", 0), 0u);
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
}

TEST_F(LibraryEditsTest, MovingAMeetingSavesItsFolderOnDiskAndInTheIndex) {
    const auto meeting = saveMeeting("Planning", clock.now() - 3600);
    build();
    takeCalls();

    model->assignMeeting(meeting, work.id);
    EXPECT_EQ(library().loadMetadata(meeting.artifacts).folderID, work.id);
    EXPECT_EQ(model->database->loadMeeting(meeting.id())->folderID, work.id);
    EXPECT_EQ(listed(meeting.id()).metadata.folderID, work.id);
    EXPECT_FALSE(model->notice());
    EXPECT_TRUE(diagnostics->taken().empty());
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"schedulePeopleRebuild", "linkedFolderNote " + meeting.id().uuidString()}))
        << "a finished meeting's note goes to the folder's linked folder";

    // Into a folder that keeps its meetings: kept from now on, said once in the privacy log.
    model->assignMeeting(listed(meeting.id()), kept.id);
    EXPECT_TRUE(library().loadMetadata(meeting.artifacts).keepOnDevice);
    EXPECT_EQ(diagnostics->taken(),
              std::vector<std::string>{"privacy: keep on device id=" + meeting.id().uuidString() + " on=true by=folder"});

    // Out of every folder; a folder no longer in the catalog changes nothing.
    model->assignMeeting(listed(meeting.id()), std::nullopt);
    EXPECT_FALSE(library().loadMetadata(meeting.artifacts).folderID);
    model->assignMeeting(listed(meeting.id()), Uuid::random());
    EXPECT_FALSE(library().loadMetadata(meeting.artifacts).folderID);
    EXPECT_FALSE(model->notice());
}

TEST_F(LibraryEditsTest, AMoveThatCannotBeSavedSaysWhy) {
    const auto meeting = saveMeeting("Planning", clock.now() - 3600);
    build();
    model->processingMeetingID.set(meeting.id());
    model->assignMeeting(meeting, work.id);
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Meeting is being transcribed");
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::info);
    model->processingMeetingID.set(std::nullopt);

    // Another meeting's record in this folder.
    const Uuid otherID = Uuid::random();
    auto json = nlohmann::json::parse(readFile(meeting.artifacts.metadata()));
    json["id"] = otherID.uuidString();
    writeFile(meeting.artifacts.metadata(), json.dump());
    model->assignMeeting(meeting, work.id);
    EXPECT_EQ(model->notice()->title, "Meeting could not be moved");
    EXPECT_EQ(model->notice()->message, "The selected meeting id (" + meeting.id().uuidString() +
                                            ") does not match its stored metadata (" + otherID.uuidString() + ").");
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
    EXPECT_FALSE(library().loadMetadata(meeting.artifacts).folderID);
}

TEST_F(LibraryEditsTest, ADropMovesTheListedMeetingsInOrderSkippingThoseAlreadyThere) {
    auto inWork = saveMeeting("Already", clock.now() - 7200);
    inWork.metadata.folderID = work.id;
    library().save(inWork.metadata, inWork.artifacts);
    const auto a = saveMeeting("A", clock.now() - 3600);
    const auto b = saveMeeting("B", clock.now() - 1800);
    build();

    EXPECT_FALSE(model->dropMeetings({"not an id", Uuid::random().uuidString()}, work.id));
    EXPECT_TRUE(model->dropMeetings({b.id().uuidString(), "junk", inWork.id().uuidString(), a.id().uuidString()}, work.id));
    const auto untouched = readFile(inWork.artifacts.metadata());
    main.runPending();
    EXPECT_EQ(library().loadMetadata(a.artifacts).folderID, work.id);
    EXPECT_EQ(library().loadMetadata(b.artifacts).folderID, work.id);
    EXPECT_EQ(readFile(inWork.artifacts.metadata()), untouched);
}

TEST_F(LibraryEditsTest, TheLiveTitleIsPreparedOnceAndSavedAsTheUsersOwn) {
    auto meeting = saveMeeting("Meeting", clock.now() - 60, MeetingStatus::recording);
    build();
    model->activeMeetingID.set(meeting.id());
    model->activeArtifacts = meeting.artifacts;
    model->activeMetadata = listed(meeting.id()).metadata;
    model->selectedMeetingID.set(meeting.id());

    model->prepareLiveTitleDraft();
    EXPECT_EQ(model->liveTitleDraft(), "") << "a made-up title starts the field empty";
    EXPECT_EQ(model->liveQuestionDraft(), "");
    model->liveTitleDraft.set("  Quarterly review \n");
    model->prepareLiveTitleDraft();
    EXPECT_EQ(model->liveTitleDraft(), "  Quarterly review \n") << "a second preparation keeps the user's edits";

    EXPECT_EQ(LumivaneAppModel::liveTitleToCommit("   ", meeting.id(), meeting.id()), std::nullopt);
    EXPECT_EQ(LumivaneAppModel::liveTitleToCommit("x", Uuid::random(), meeting.id()), std::nullopt);
    model->commitLiveTitleDraft();
    const auto saved = library().loadMetadata(meeting.artifacts);
    EXPECT_EQ(saved.title, "Quarterly review");
    EXPECT_TRUE(saved.titleIsUserOwned);
    EXPECT_FALSE(saved.titleIsGuess);
    EXPECT_EQ(model->database->loadMeeting(meeting.id())->title, "Quarterly review");
    EXPECT_TRUE(model->renameActiveMeeting("Quarterly review")) << "the same user-owned title needs no save";
    EXPECT_FALSE(model->renameActiveMeeting(" \n "));
}

TEST_F(LibraryEditsTest, AskCandidatesRankMeetingsByTheirMatchingTranscriptLines) {
    std::vector<MeetingListItem> items;
    for (int i = 0; i < 8; ++i) {
        auto item = saveMeeting("M" + std::to_string(i), clock.now() - 3600 * (i + 1));
        std::vector<TranscriptSegment> lines = {
            TranscriptSegment::make(0, 1000, AudioChannel::microphone, std::nullopt, "budget talk")};
        if (i == 5)
            lines.push_back(TranscriptSegment::make(5000, 6000, AudioChannel::system, std::nullopt, "the budget again"));
        library().save(TranscriptDocument(item.id(), lines), item.artifacts);
        items.push_back(item);
    }
    build();
    for (const auto& item : items)
        model->database->replaceTranscript(library().loadTranscript(item.artifacts));

    const auto candidates = model->acrossMeetingCandidates("What about the budget?", std::nullopt);
    ASSERT_EQ(candidates.size(), 6u);
    EXPECT_EQ(candidates[0].meetingID, items[5].id()) << "two matching lines rank first";
    EXPECT_EQ(candidates[1].meetingID, items[0].id()) << "then the later start";
    EXPECT_EQ(candidates[0].matchingTimestamps, (std::set<std::int64_t>{0, 5000}));
    EXPECT_EQ(candidates[0].segments.size(), 2u);

    EXPECT_TRUE(model->acrossMeetingCandidates("budget", std::set<Uuid>{}).empty());
    EXPECT_TRUE(model->acrossMeetingCandidates("the and of", std::nullopt).empty());
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(model->acrossMeetingCandidates("budget", std::nullopt, stop.get_token()), CancellationError);
    model->database.reset();
    EXPECT_THROW(model->acrossMeetingCandidates("budget", std::nullopt), LumivaneStorageError);
}

} // namespace
} // namespace lumivane::testing
