#include "EnhancementFixture.h"

namespace lumivane::testing {
namespace {

std::vector<TranscriptSegment> spokenLines() {
    return {TranscriptSegment::make(5'000, 8'000, AudioChannel::microphone, std::nullopt, "We ship on Friday"),
            TranscriptSegment::make(61'000, 64'000, AudioChannel::system, std::nullopt, "The budget is tight")};
}

// A task that waits until it is asked to stop, then runs its clean-up.
ModelTask::Body untilCancelled(MainExecutor& main, std::function<void()> cleanup) {
    return [&main, cleanup](std::shared_ptr<ModelTask> self) -> Task<> {
        auto stopped = std::make_shared<MainEvent>(main);
        std::stop_callback whenStopped(self->token(), [&main, stopped] { main.post([stopped] { stopped->set(); }); });
        co_await *stopped;
        if (cleanup)
            cleanup();
    };
}

class ImproveNowTest : public EnhancementTest {
protected:
    MeetingListItem item;
    std::shared_ptr<MainEvent> fullPassGoesOn;
    std::optional<bool> handedOver;

    // A meeting whose full pass runs: its live transcript is on disk, its final one not yet.
    void startFullPass() {
        makeReadyModel();
        item = saveMeeting("Launch sync", clock.now() - 600, MeetingStatus::processing);
        library().savePartialTranscript(TranscriptDocument(item.id(), spokenLines()), item.artifacts);
        model->reloadMeetings();
        model->processingMeetingID.set(item.id());
        model->fullPassMeetingID.set(item.id());
        fullPassGoesOn = std::make_shared<MainEvent>(main);
        // The full pass as the processor runs it: the transcript first, then the note unless handed over;
        // its end frees the slot and removes the hand-over entry.
        model->processingTask = ModelTask::start(main, [this](std::shared_ptr<ModelTask>) -> Task<> {
            co_await *fullPassGoesOn;
            library().save(TranscriptDocument(item.id(), spokenLines()), item.artifacts);
            handedOver = model->fullPassHandOver->consume(item.id());
            if (!*handedOver)
                library().saveText("# Note written here", item.artifacts.smartSummary());
            model->fullPassHandOver->remove(item.id());
            model->fullPassMeetingID.set(std::nullopt);
            model->processingMeetingID.set(std::nullopt);
        });
        drain();
    }

    void finishFullPass() {
        fullPassGoesOn->set();
        runUntil([&] { return model->processingTask->hasEnded(); });
    }

    void waitForImproveNow() {
        ASSERT_TRUE(model->personEnhancementTask);
        runUntil([&] { return model->personEnhancementTask->hasEnded(); });
    }
};

TEST_F(ImproveNowTest, DuringTheFullPassTheNoteComesFromTheLiveTranscriptAndIsNeverOverwritten) {
    startFullPass();
    EXPECT_TRUE(model->isInFullPassWithLiveTranscript(item));
    EXPECT_TRUE(model->canImproveNow(item));
    replyWithNote();

    model->enhanceNow(item, std::nullopt, std::nullopt);
    waitForImproveNow();

    const std::string note = readText(item.artifacts.enhancedNotes());
    EXPECT_TRUE(note.starts_with("## Launch")) << note;
    EXPECT_TRUE(NoteWrittenFromLiveTranscript::isSet(defaults, item.id()));
    EXPECT_EQ(model->fullPassHandOver->state(item.id()), FullPassHandOver::State::armed);
    EXPECT_TRUE(model->showsLiveTranscriptNoteDuringPass(item));
    ASSERT_EQ(provider.requestCount(), 1u);
    EXPECT_NE(provider.requests()[0].body.find("We ship on Friday"), std::string::npos);

    finishFullPass();

    EXPECT_TRUE(*handedOver);
    EXPECT_TRUE(std::filesystem::exists(item.artifacts.transcript()));
    EXPECT_FALSE(std::filesystem::exists(item.artifacts.smartSummary())) << "the full pass wrote a note";
    EXPECT_EQ(readText(item.artifacts.enhancedNotes()), note);
    EXPECT_FALSE(model->fullPassHandOver->state(item.id()).has_value());
}

TEST_F(ImproveNowTest, AFailureBeforeTheHandOverLeavesTheNoteToTheFullPass) {
    startFullPass();
    provider.replyJSON(500, "{}");
    provider.replyJSON(500, "{}");

    model->enhanceNow(item, std::nullopt, std::nullopt);
    waitForImproveNow();

    ASSERT_TRUE(model->notice().has_value());
    EXPECT_TRUE(model->notice()->message.ends_with(" Your local Smart Note is untouched.")) << model->notice()->message;
    EXPECT_FALSE(model->fullPassHandOver->state(item.id()).has_value()) << "the hand-over is disarmed";

    finishFullPass();
    EXPECT_FALSE(*handedOver);
    EXPECT_EQ(readText(item.artifacts.smartSummary()), "# Note written here");
    EXPECT_TRUE(model->processingQueue.entries.empty());
}

TEST_F(ImproveNowTest, AFailureAfterTheHandOverQueuesTheLocalNoteWithOneNotice) {
    startFullPass();
    provider.replyJSON(500, "{}");
    provider.replyJSON(500, "{}");

    model->enhanceNow(item, std::nullopt, std::nullopt);
    // The full pass reaches its hand-over point while the request is out.
    fullPassGoesOn->set();
    waitForImproveNow();
    runUntil([&] { return model->processingTask->hasEnded(); });

    EXPECT_TRUE(*handedOver);
    ASSERT_EQ(model->processingQueue.entries.size(), 1u);
    EXPECT_EQ(model->processingQueue.entries[0], (ProcessingQueue::Entry{item.id(), false}));
    EXPECT_TRUE(model->noteFallbackMeetingIDs.count(item.id()));
    ASSERT_TRUE(model->notice().has_value());
    const auto& fallback = *model->notice();
    EXPECT_EQ(fallback.title, "The AI note did not finish");
    EXPECT_TRUE(fallback.message.ends_with(" Your free note is being written instead.")) << fallback.message;
    EXPECT_EQ(fallback.message.find("Your local Smart Note is untouched."), std::string::npos);
    EXPECT_EQ(fallback.meetingID, item.id());
}

TEST_F(ImproveNowTest, ImproveNowIsOfferedOnlyWhereItCanRun) {
    makeReadyModel();
    auto plain = finishedMeeting();
    EXPECT_TRUE(model->canImproveNow(plain));

    auto kept = plain;
    kept.metadata.keepOnDevice = true;
    EXPECT_FALSE(model->canImproveNow(kept));
    auto waiting = plain;
    waiting.metadata.awaitingKeep = true;
    EXPECT_FALSE(model->canImproveNow(waiting));
    auto locked = plain;
    locked.metadata.requirements = {"sealed-folder/1"};
    EXPECT_FALSE(model->canImproveNow(locked));
    model->enhancingMeetingID.set(plain.id());
    EXPECT_FALSE(model->canImproveNow(plain));
    model->enhancingMeetingID.set(std::nullopt);
    const auto noWords = saveMeeting("No words", clock.now());
    EXPECT_FALSE(model->canImproveNow(noWords));

    // A kept meeting asked for anyway goes to the run, which refuses it before any request.
    library().save(kept.metadata, kept.artifacts);
    model->reloadMeetings();
    model->enhanceNow(kept, std::nullopt, std::nullopt);
    waitForImproveNow();
    EXPECT_EQ(provider.requestCount(), 0u);
    EXPECT_EQ(model->notice()->message, "Nothing was sent to your AI key.");
}

TEST_F(ImproveNowTest, NoteWorkShowsForTheProcessedMeetingUnlessItsRewriteIsSilent) {
    makeReadyModel();
    const auto meeting = finishedMeeting();
    struct Case {
        bool processing;
        bool silent;
        bool rewritingThis;
        bool shows;
    };
    for (const auto& c : std::vector<Case>{{false, false, false, false},
                                           {true, false, false, true},
                                           {true, true, true, false},
                                           {true, true, false, true}}) {
        model->processingMeetingID.set(c.processing ? std::optional(meeting.id()) : std::nullopt);
        model->rewriteIsSilent.set(c.silent);
        model->rewritingMeetingID.set(c.rewritingThis ? std::optional(meeting.id()) : std::nullopt);
        EXPECT_EQ(model->showsNoteWork(meeting), c.shows)
            << c.processing << c.silent << c.rewritingThis;
    }
}

// --- Cancelling ---

struct AbandoningReader : LiveMeetingTranscriber {
    AbandoningReader(MeetingMetadata meeting, bool* abandoned)
        : LiveMeetingTranscriber(std::move(meeting), MeetingArtifacts("unused")), abandoned(abandoned) {}
    void abandon() override { *abandoned = true; }
    bool* abandoned;
};

class CancelTest : public EnhancementTest {};

TEST_F(CancelTest, CancellingAndWaitingClearsEveryTraceOfTheMeetingAndWaitsForItsTasks) {
    makeReadyModel();
    const auto meeting = finishedMeeting("Deleted soon");
    const auto other = finishedMeeting("Stays");
    bool abandoned = false;
    model->processingQueue.entries = {{other.id(), false}, {meeting.id(), true}};
    model->queuedLiveReaders[meeting.id()] = std::make_shared<AbandoningReader>(meeting.metadata, &abandoned);
    model->queuedLiveDocuments[meeting.id()] = TranscriptDocument(meeting.id(), spokenLines());
    model->processingMeetingID.set(meeting.id());
    model->processingTask = ModelTask::start(main, untilCancelled(main, [this] {
        model->processingMeetingID.set(std::nullopt);
        model->isCancellingProcessing.set(false);
    }));
    model->personEnhancementMeetingID = meeting.id();
    model->personEnhancementTask = ModelTask::start(main, untilCancelled(main, {}));
    drain();

    bool done = false;
    auto cancelling = [](std::shared_ptr<LumivaneAppModel> model, Uuid id, bool* done) -> Task<> {
        auto waiting = model->cancelProcessingAndWait(id);
        co_await waiting;
        *done = true;
    };
    cancelling(model, meeting.id(), &done).detach();
    runUntil([&] { return done; });

    EXPECT_TRUE(model->personEnhancementTask->hasEnded());
    EXPECT_TRUE(model->processingTask->hasEnded());
    EXPECT_FALSE(model->processingMeetingID().has_value()) << "the run's own clean-up freed the slot";
    EXPECT_EQ(model->processingQueue.entries, (std::vector<ProcessingQueue::Entry>{{other.id(), false}}));
    EXPECT_TRUE(abandoned);
    EXPECT_FALSE(model->queuedLiveReaders.count(meeting.id()));
    EXPECT_FALSE(model->queuedLiveDocuments.count(meeting.id()));
}

TEST_F(CancelTest, AnotherMeetingsRunKeepsGoing) {
    makeReadyModel();
    const auto meeting = finishedMeeting("Being improved");
    const auto other = finishedMeeting("Being processed");
    model->processingMeetingID.set(other.id());
    model->processingTask = ModelTask::start(main, untilCancelled(main, {}));
    model->personEnhancementMeetingID = meeting.id();
    model->personEnhancementTask = ModelTask::start(main, untilCancelled(main, {}));
    drain();

    bool done = false;
    auto cancelling = [](std::shared_ptr<LumivaneAppModel> model, Uuid id, bool* done) -> Task<> {
        auto waiting = model->cancelProcessingAndWait(id);
        co_await waiting;
        *done = true;
    };
    cancelling(model, meeting.id(), &done).detach();
    runUntil([&] { return done; });

    EXPECT_TRUE(model->personEnhancementTask->hasEnded());
    EXPECT_FALSE(model->processingTask->isCancelled());
    EXPECT_FALSE(model->isCancellingProcessing());
    model->processingTask->cancel();
    runUntil([&] { return model->processingTask->hasEnded(); });
}

TEST_F(CancelTest, CancellingWithNothingRunningChangesNothing) {
    makeReadyModel();
    model->cancelLocalProcessing();
    EXPECT_FALSE(model->isCancellingProcessing());

    const auto meeting = finishedMeeting();
    bool done = false;
    auto cancelling = [](std::shared_ptr<LumivaneAppModel> model, Uuid id, bool* done) -> Task<> {
        auto waiting = model->cancelProcessingAndWait(id);
        co_await waiting;
        *done = true;
    };
    cancelling(model, meeting.id(), &done).detach();
    EXPECT_TRUE(done) << "nothing to wait for returns at once";
}

TEST_F(CancelTest, TheHandOverMarkClearsOnceTheStoppedTaskEndedUnlessTheMeetingHoldsTheSlotAgain) {
    makeReadyModel();
    const auto meeting = finishedMeeting();
    for (const bool holdsSlotAgain : {false, true}) {
        SCOPED_TRACE(holdsSlotAgain ? "slot held again" : "slot free");
        model->processingCancelledForEnhancement = meeting.id();
        auto stopped = ModelTask::start(main, untilCancelled(main, {}));
        drain();
        model->processingMeetingID.set(holdsSlotAgain ? std::optional(meeting.id()) : std::nullopt);
        bool done = false;
        auto finishing = [](std::shared_ptr<LumivaneAppModel> model, std::shared_ptr<ModelTask> stopped, Uuid id,
                            bool* done) -> Task<> {
            auto waiting = model->finishStoppingLocalNote(stopped, id);
            co_await waiting;
            *done = true;
        };
        finishing(model, stopped, meeting.id(), &done).detach();
        drain();
        EXPECT_FALSE(done) << "it waits for the stopped task";
        EXPECT_EQ(model->processingCancelledForEnhancement, meeting.id());
        stopped->cancel();
        runUntil([&] { return done; });
        EXPECT_EQ(model->processingCancelledForEnhancement.has_value(), holdsSlotAgain);
    }
}

} // namespace
} // namespace lumivane::testing
