#include "ModelFixture.h"
#include "core/Transcription/TranscriptMerger.h"

namespace lumivane::testing {
namespace {

class ObserversTest : public ModelTest {
protected:
    std::shared_ptr<LumivaneAppModel> model;

    void SetUp() override {
        withBusyMarker = true;
        model = makeModel({library(), std::nullopt, false});
        takeCalls();
    }
};

TEST_F(ObserversTest, NoticesAreRecordedOncePerIdentityAndNoneClearsThePill) {
    model->notice.set(AppNotice::make("Saved", "All good", AppNotice::Kind::info));
    model->notice.set(AppNotice::make("Saved", "All good", AppNotice::Kind::info));
    EXPECT_EQ(model->noticeCenter.recentMessages().size(), 2u);
    ASSERT_TRUE(model->noticeBoard.pill);
    EXPECT_EQ(model->noticeBoard.pill->noticeID, model->notice()->id);
    EXPECT_DOUBLE_EQ(model->noticeBoard.pill->lifetimeSeconds, 4);

    // A binding writing the shown notice back records nothing.
    const auto shown = *model->notice();
    model->notice.set(shown);
    EXPECT_EQ(model->noticeCenter.recentMessages().size(), 2u);

    model->notice.set(std::nullopt);
    EXPECT_FALSE(model->noticeBoard.pill);
    EXPECT_EQ(model->noticeCenter.recentMessages().size(), 2u);
}

TEST_F(ObserversTest, ANoticeThatNeedsTheUserBecomesACard) {
    auto notice = AppNotice::make("Storage is nearly full", "Free some space", AppNotice::Kind::info);
    notice.needsAction = true;
    model->notice.set(notice);
    ASSERT_EQ(model->noticeBoard.stack.size(), 1u);
    EXPECT_EQ(model->noticeBoard.stack[0].kind, NeedsYouKind::attention);
    EXPECT_EQ(model->noticeBoard.stack[0].key, "notice:Storage is nearly full\x1f"
                                               "Free some space");
    EXPECT_DOUBLE_EQ(model->noticeBoard.pill->lifetimeSeconds, 8);
}

TEST_F(ObserversTest, TheMissingWhisperNoticeComesOncePerMeeting) {
    const Uuid first = Uuid::random();
    model->noteMissingWhisperModelIfNeeded(first, std::nullopt);
    EXPECT_FALSE(model->notice());
    EXPECT_TRUE(model->whisperModelNoticedMeetingIDs.empty());

    model->noteMissingWhisperModelIfNeeded(first, "Install a multilingual model.");
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "No multilingual Whisper model");
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
    const auto firstNotice = model->notice()->id;
    model->noteMissingWhisperModelIfNeeded(first, "Install a multilingual model.");
    EXPECT_EQ(model->notice()->id, firstNotice);
    model->noteMissingWhisperModelIfNeeded(Uuid::random(), "Install a multilingual model.");
    EXPECT_NE(model->notice()->id, firstNotice);
}

TEST_F(ObserversTest, PhaseChangesTellTheirFollowersInOrder) {
    model->phase.set(RecordingPhase::preparing());
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"busy=1", "clean.hold recording=1", "tips.recorded",
                                                     "mic.stop", "system.stop"}));
    EXPECT_TRUE(model->noteModelTurns.shouldPause(Uuid::random()));

    model->liveTranscriptionEnabled = true;
    const auto call = saveMeeting("Call", clock.now(), MeetingStatus::recording);
    model->activeArtifacts = call.artifacts;
    model->activeMetadata = call.metadata;
    model->recordingStartedAt.set(clock.now());
    model->phase.set(RecordingPhase::recording());
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"busy=1", "mic.start", "system.start"}));

    clock.setNow(clock.now() + 12.5);
    model->phase.set(RecordingPhase::paused());
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"busy=1"});
    EXPECT_EQ(model->noteTimeAtPause, 12'500);

    model->phase.set(RecordingPhase::stopping());
    model->phase.set(RecordingPhase::stopFailed("disk full"));
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"busy=1", "mic.stop", "system.stop", "busy=1",
                                                     "mic.stop", "system.stop"}));

    model->phase.set(RecordingPhase::idle());
    EXPECT_EQ(takeCalls(),
              (std::vector<std::string>{"busy=0", "clean.hold recording=0", "mic.stop", "system.stop"}));
    EXPECT_FALSE(model->noteModelTurns.shouldPause(Uuid::random()));

    // Writing the same phase again still runs the steps after the busy marker.
    model->phase.set(RecordingPhase::idle());
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"mic.stop", "system.stop"}));
}

TEST_F(ObserversTest, TheRecordingClockCountsFromTheStartAcrossPausesAndParts) {
    EXPECT_FALSE(model->recordingMilliseconds(clock.now()));
    const Instant start = clock.now();
    model->recordingStartedAt.set(start);
    EXPECT_EQ(model->recordingMilliseconds(start + 1.2345), 1'234);
    EXPECT_EQ(model->recordingMilliseconds(start - 5), 0);
    model->freshElapsedAtPause = -10;
    model->livePartOffset = 500;
    EXPECT_EQ(model->recordingMilliseconds(start), 10'500);

    SavedMeetingResume resume;
    resume.meetingStartedAt = start - 3600;
    resume.previousEndedAt = start - 3000;
    resume.existingEndMilliseconds = 600'000;
    resume.previousTotalSeconds = 600;
    resume.partStartedAt = start;
    model->activeResume = resume;
    model->livePartOffset = 0;
    const auto partOffset = TranscriptMerger::resumedPartOffsetMilliseconds(
        600'000, start - 3600, start - 3000, start, std::nullopt);
    // The base takes the earlier parts' 600 s; a moment before it counts as 0 elapsed.
    EXPECT_EQ(model->recordingMilliseconds(start + 601), partOffset + 1'000);
    EXPECT_EQ(model->recordingMilliseconds(start), partOffset);
}

TEST_F(ObserversTest, LiveSessionAndWorkspaceFollowTheHoldingPhase) {
    const auto item = saveMeeting("Live", clock.now(), MeetingStatus::recording);
    model->activeMeetingID.set(item.id());
    model->selectedMeetingID.set(item.id());
    model->phase.set(RecordingPhase::stopFailed("disk"));
    EXPECT_TRUE(model->hasLiveSession(item));
    EXPECT_TRUE(model->showsLiveWorkspace());
    model->phase.set(RecordingPhase::failed("mic"));
    EXPECT_FALSE(model->hasLiveSession(item));
    EXPECT_FALSE(model->showsLiveWorkspace());

    model->phase.set(RecordingPhase::recording());
    model->setLiveMeetingSurface(LiveMeetingSurface::dozu);
    EXPECT_EQ(model->liveMeetingSurface(), LiveMeetingSurface::dozu);
    model->looksPlain = [] {
        return true;
    };
    EXPECT_EQ(model->liveMeetingSurface(), LiveMeetingSurface::notes);
    model->looksPlain = [] {
        return false;
    };
    model->activeMeetingID.set(Uuid::random());
    EXPECT_EQ(model->liveMeetingSurface(), LiveMeetingSurface::notes);
}

TEST_F(ObserversTest, MarkersTouchTheBusyMarkerOnlyWhenPresenceChanges) {
    const Uuid a = Uuid::random();
    model->processingMeetingID.set(a);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"busy=1", "clean.hold recording=0"}));
    model->processingMeetingID.set(Uuid::random());
    EXPECT_TRUE(takeCalls().empty());
    model->writingNoteMeetingID.set(a);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"busy=1"});
    model->processingMeetingID.set(std::nullopt);
    model->writingNoteMeetingID.set(std::nullopt);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"busy=1", "busy=0"}));

    model->rewritingMeetingID.set(a);
    model->rewriteIsSilent.set(true);
    EXPECT_FALSE(model->isVisiblyRewriting(a));
    model->rewriteIsSilent.set(false);
    EXPECT_TRUE(model->isVisiblyRewriting(a));
    EXPECT_FALSE(model->isVisiblyRewriting(Uuid::random()));
}

TEST_F(ObserversTest, SelectionKeepsWhereTheFirstNoteWasOpenedFrom) {
    const auto a = saveMeeting("A", clock.now());
    const auto b = saveMeeting("B", clock.now() + 1);
    model->page.set(ContentPage::library(LibraryScope::all()));
    const auto movesBefore = model->navigationMoves;
    model->isShowingDozu.set(true);

    model->selectedMeetingID.set(a.id());
    EXPECT_EQ(model->noteOrigin(), NoteOrigin{ContentPage::library(LibraryScope::all())});
    EXPECT_FALSE(model->isShowingDozu());
    model->selectedMeetingID.set(b.id());
    EXPECT_EQ(model->noteOrigin(), NoteOrigin{ContentPage::library(LibraryScope::all())});
    model->selectedMeetingID.set(b.id());
    EXPECT_EQ(model->navigationMoves, movesBefore + 2);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"crash.opened " + a.id().uuidString(),
                                                     "crash.opened " + b.id().uuidString()}));

    model->selectedMeetingID.set(std::nullopt);
    EXPECT_FALSE(model->noteOrigin());
    EXPECT_EQ(model->navigationMoves, movesBefore + 3);
    EXPECT_TRUE(takeCalls().empty());

    model->page.set(ContentPage::library(LibraryScope::all()));
    EXPECT_EQ(model->navigationMoves, movesBefore + 3);
    model->page.set(ContentPage::library(LibraryScope::unfiled()));
    EXPECT_EQ(model->navigationMoves, movesBefore + 4);
}

TEST_F(ObserversTest, EveryPublishedWriteIsAnnouncedBeforeTheValueIsStored) {
    std::vector<std::string> seen;
    auto subscription = model->objectWillChange().subscribe([&] { seen.push_back(model->searchQuery()); });
    model->searchQuery.set("budget");
    model->linkRevision = 40;
    EXPECT_EQ(seen, std::vector<std::string>{""});
    subscription.cancel();
    model->searchQuery.set("plan");
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ObserversTest, ClearingTheActiveMeetingEndsThePrepSession) {
    model->activeMeetingID.set(Uuid::random());
    model->activeMeetingID.set(std::nullopt);
    model->activeMeetingID.set(std::nullopt);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"prep.end", "prep.end"}));
}

} // namespace
} // namespace lumivane::testing

namespace lumivane::testing {
namespace {

class FailureCounterTest : public ModelTest {};

TEST_F(FailureCounterTest, CountsSurviveARestartAndStayPerMeeting) {
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    {
        auto model = makeModel({library(), std::nullopt, false});
        EXPECT_EQ(model->automaticFailureCount(first), 0);
        EXPECT_EQ(model->recordAutomaticFailure(first), 1);
        EXPECT_EQ(model->recordAutomaticFailure(first), 2);
        EXPECT_EQ(model->recordAutomaticFailure(second), 1);
    }
    auto model = makeModel({library(), std::nullopt, false});
    EXPECT_EQ(model->automaticFailureCount(first), 2);
    EXPECT_EQ(LumivaneAppModel::automaticFailureKey(first).size(), 63u);
    const Uuid third = Uuid::random();
    std::string lowerCase = third.uuidString();
    for (char& c : lowerCase)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    defaults.setInteger("transcription.autoFailures." + lowerCase, 9);
    EXPECT_EQ(model->automaticFailureCount(third), 0);
    model->clearAutomaticFailures(first);
    EXPECT_EQ(model->automaticFailureCount(first), 0);
    EXPECT_EQ(model->automaticFailureCount(second), 1);
}

} // namespace
} // namespace lumivane::testing
