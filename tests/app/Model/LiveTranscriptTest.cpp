#include "WiringFixture.h"

namespace lumivane::testing {
namespace {

using Calls = std::vector<std::string>;

struct ScriptedTranscriber : LiveMeetingTranscriber {
    ScriptedTranscriber(MeetingMetadata meeting, MeetingArtifacts artifacts, std::shared_ptr<NeighbourLog> log)
        : LiveMeetingTranscriber(std::move(meeting), std::move(artifacts)), log(std::move(log)) {}
    void start() override { log->calls.push_back("transcriber.start " + meeting.title); }
    void abandon() override { log->calls.push_back("transcriber.abandon " + meeting.title); }
    std::shared_ptr<NeighbourLog> log;
};

struct ScriptedFeed : WarmFeed {
    explicit ScriptedFeed(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void lines(std::vector<TranscriptSegment> segments) override {
        log->calls.push_back("feed.lines " + std::to_string(segments.size()));
    }
    void progress(std::int64_t consumed, std::int64_t behind) override {
        log->calls.push_back("feed.progress " + std::to_string(consumed) + " " + std::to_string(behind));
    }
    void end(End how) override { log->calls.push_back(how == End::noteFollows ? "feed.end note" : "feed.end discard"); }
    std::shared_ptr<NeighbourLog> log;
};

struct ScriptedDrafter : LiveNoteDrafting {
    explicit ScriptedDrafter(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void update(const std::vector<TranscriptSegment>& segments, const std::map<AudioChannel, std::int64_t>&,
                std::int64_t) override {
        log->calls.push_back("drafter.update " + std::to_string(segments.size()));
    }
    void abandon() override { log->calls.push_back("drafter.abandon"); }
    std::shared_ptr<NeighbourLog> log;
};

class LiveTranscriptTest : public WiringTest {
protected:
    std::shared_ptr<LumivaneAppModel> model;
    bool modelAvailable = true;
    bool feedsStart = false;
    std::optional<LiveNoteDrafterStart> drafterStart;

    void build() {
        model = makeWired(false, [&](AppModelServices& s) {
            s.capabilities.onDeviceModelAvailable = modelAvailable;
            s.onDeviceWriter = [] { return OnDeviceWriterIdentity{"writer-A", 2400}; };
            s.makeLiveNoteDrafter = [this](LiveNoteDrafterStart start) {
                drafterStart = start;
                return std::make_shared<ScriptedDrafter>(log);
            };
            s.startWarmFeed = [this](const MeetingMetadata&, std::function<void(const GemmaWarmSession::Fed&)> observe)
                -> std::unique_ptr<WarmFeed> {
                observe(GemmaWarmSession::Fed::of(GemmaWarmSession::Fed::Kind::notYet));
                observe(GemmaWarmSession::Fed::of(GemmaWarmSession::Fed::Kind::skippedBehind));
                if (!feedsStart)
                    return nullptr;
                return std::make_unique<ScriptedFeed>(log);
            };
            s.enhancementReady = [] { return true; };
        });
        takeCalls();
    }

    std::shared_ptr<ScriptedTranscriber> recording(const std::string& title,
                                                   MeetingCaptureMode mode = MeetingCaptureMode::conversation) {
        auto item = saveMeeting(title, clock.now(), MeetingStatus::recording);
        item.metadata.captureMode = mode;
        model->activeMeetingID.set(item.id());
        model->activeMetadata = item.metadata;
        model->activeArtifacts = item.artifacts;
        return std::make_shared<ScriptedTranscriber>(item.metadata, item.artifacts, log);
    }
};

TEST_F(LiveTranscriptTest, AnAdoptedTranscriberFeedsTheLiveTranscriptAndTheDrafter) {
    build();
    auto transcriber = recording("Call");
    model->livePartSegments = {TranscriptSegment::make(0, 1000, AudioChannel::microphone, std::nullopt, "Earlier part")};
    model->livePartOffset = 60'000;
    model->liveAskAnswer.set(LumivaneAppModel::liveAskNothingHeard());
    model->followLiveTranscript(transcriber);
    EXPECT_EQ(takeCalls(), Calls{"transcriber.start Call"});
    ASSERT_TRUE(model->liveNoteDrafter);
    ASSERT_TRUE(drafterStart);
    EXPECT_EQ(drafterStart->nextChunkIndex, 0);
    EXPECT_EQ(diagnostics->taken(), (Calls{"note-writing: Gemma warm round skipped or ended: skippedBehind",
                                           "note-writing: Live drafter on id=" + transcriber->meeting.id.uuidString() +
                                               " chunkCharacters=2400"}));

    transcriber->segments = {TranscriptSegment::make(0, 2000, AudioChannel::microphone, std::nullopt, "Hello"),
                             TranscriptSegment::make(2000, 3000, AudioChannel::system, std::nullopt, "[music]")};
    transcriber->finalizedMilliseconds = {{AudioChannel::microphone, 2000}};
    transcriber->onSegmentsChanged();
    EXPECT_EQ(takeCalls(), Calls{"drafter.update 3"}) << "the drafter reads everything, speech or not";
    const auto& live = model->liveTranscriptSegments();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[1].startMilliseconds, 60'000) << "this part sits after the earlier ones";
    EXPECT_FALSE(model->liveAskAnswer()) << "the nothing-heard answer goes once something is heard";

    // A transcriber for another meeting is ignored; a new one for this meeting replaces the old.
    auto stranger = std::make_shared<ScriptedTranscriber>(MeetingMetadata(), MeetingArtifacts("x"), log);
    model->followLiveTranscript(stranger);
    EXPECT_TRUE(takeCalls().empty());
    auto next = std::make_shared<ScriptedTranscriber>(transcriber->meeting, transcriber->artifacts, log);
    transcriber->onExpired();
    EXPECT_TRUE(model->liveReaderExpired());
    model->followLiveTranscript(next);
    EXPECT_EQ(takeCalls(), (Calls{"transcriber.abandon Call", "drafter.abandon", "transcriber.start Call"}));
    EXPECT_FALSE(model->liveReaderExpired());

    // Once the meeting is no longer active, its transcriber's callbacks do nothing.
    model->activeMeetingID.set(std::nullopt);
    next->segments = {};
    next->onSegmentsChanged();
    EXPECT_EQ(model->liveTranscriptSegments().size(), 2u);
}

TEST_F(LiveTranscriptTest, TheDrafterContinuesStoredChunksOfTheSameMeetingAndWriter) {
    build();
    auto transcriber = recording("Call");
    library().savePartialNoteChunks(
        nlohmann::ordered_json{{"meetingID", transcriber->meeting.id.uuidString()},
                               {"writerFingerprint", "writer-A"},
                               {"entries", {{{"index", 0}}, {{"index", 1}}, {{"index", 4}}}}},
        transcriber->artifacts);
    model->followLiveTranscript(transcriber);
    ASSERT_TRUE(drafterStart);
    EXPECT_EQ(drafterStart->nextChunkIndex, 5);

    library().savePartialNoteChunks(nlohmann::ordered_json{{"meetingID", transcriber->meeting.id.uuidString()},
                                                           {"writerFingerprint", "writer-B"},
                                                           {"entries", {{{"index", 7}}}}},
                                    transcriber->artifacts);
    drafterStart.reset();
    model->followLiveTranscript(std::make_shared<ScriptedTranscriber>(transcriber->meeting, transcriber->artifacts, log));
    ASSERT_TRUE(drafterStart);
    EXPECT_EQ(drafterStart->nextChunkIndex, 0) << "another writer's chunks are not reused";
    EXPECT_EQ(drafterStart->chunks.at("writerFingerprint"), "writer-A");
}

TEST_F(LiveTranscriptTest, TheDrafterStaysOffForTheWarmFeedAnUnavailableModelOrACloudNote) {
    feedsStart = true;
    build();
    auto transcriber = recording("Warm");
    model->followLiveTranscript(transcriber);
    EXPECT_FALSE(model->liveNoteDrafter);
    const std::string id = transcriber->meeting.id.uuidString();
    auto lines = diagnostics->taken();
    EXPECT_EQ(lines.back(), "note-writing: Live drafter off id=" + id + " reason=gemma-writes-the-note");
    takeCalls();
    transcriber->segments = {TranscriptSegment::make(0, 1000, AudioChannel::microphone, std::nullopt, "Hi")};
    transcriber->finalizedMilliseconds = {{AudioChannel::microphone, 1000}};
    transcriber->backlogSeconds = 3;
    transcriber->onProgress();
    transcriber->onSegmentsChanged();
    EXPECT_EQ(takeCalls(), (Calls{"feed.progress 1000 3000", "feed.lines 1"}));

    // Following another meeting discards the first meeting's feed.
    feedsStart = false;
    model->transcriptionPreferences->noteWritingModeRaw = "apiKey";
    model->transcriptionPreferences->autoEnhanceModeRaw = "always";
    auto cloud = recording("Cloud");
    model->followLiveTranscript(cloud);
    EXPECT_EQ(takeCalls(), (Calls{"transcriber.abandon Warm", "feed.end discard", "transcriber.start Cloud"}));
    EXPECT_EQ(diagnostics->taken().back(), "note-writing: Live drafter off id=" + cloud->meeting.id.uuidString() +
                                               " reason=note-written-elsewhere mode=apiKey auto=true");
}

TEST_F(LiveTranscriptTest, AutomaticImprovementFollowsTheModeAndTheKeepMark) {
    struct Kept : KeptMeetingLookup {
        std::set<Uuid> kept;
        bool isKeptOnDevice(const Uuid& id) const override { return kept.count(id) > 0; }
    };
    auto kept = std::make_shared<Kept>();
    model = makeWired(false, [&](AppModelServices& s) {
        s.enhancementReady = [] { return true; };
        s.keptMeetings = kept;
    });
    MeetingMetadata meeting(Uuid::random(), "Sync", clock.now(), clock.now(), MeetingStatus::recording, "general",
                            MeetingCaptureMode::conversation);
    auto& mode = model->transcriptionPreferences->autoEnhanceModeRaw;
    mode = "always";
    EXPECT_TRUE(model->autoEnhancementWillRun(meeting));
    mode = "sometimes";
    EXPECT_FALSE(model->autoEnhancementWillRun(meeting)) << "an unknown mode improves nothing";
    mode = "calendarOnly";
    EXPECT_FALSE(model->autoEnhancementWillRun(meeting));
    model->calendarOriginatedMeetingIDs.insert(meeting.id);
    EXPECT_TRUE(model->autoEnhancementWillRun(meeting));
    kept->kept.insert(meeting.id);
    EXPECT_FALSE(model->autoEnhancementWillRun(meeting)) << "a kept meeting is never sent to improve";
}

TEST_F(LiveTranscriptTest, TheHandOverKeepsTheFeedOnlyForACompleteTranscript) {
    feedsStart = true;
    build();
    for (const bool complete : {true, false}) {
        model->followLiveTranscript(recording(complete ? "Complete" : "Cut"));
        takeCalls();
        model->livePartsComplete = complete;
        model->handOffGemmaWarmFeed();
        EXPECT_EQ(takeCalls(), Calls{complete ? "feed.end note" : "feed.end discard"});
        EXPECT_FALSE(model->gemmaWarmFeed);
        EXPECT_FALSE(model->gemmaWarmFeedMeetingID);
    }
}

TEST_F(LiveTranscriptTest, CaptionsStartOnTheActiveFilesAndARoomGetsTheMicrophoneOnly) {
    build();
    auto mic = std::dynamic_pointer_cast<LoggingCaptions>(model->services().liveTranscription);
    auto system = std::dynamic_pointer_cast<LoggingCaptions>(model->services().liveSystemTranscription);
    model->liveTranscriptionEnabled = true;

    auto room = recording("Room", MeetingCaptureMode::inPerson);
    model->phase.set(RecordingPhase::recording());
    ASSERT_EQ(mic->started.size(), 1u);
    EXPECT_EQ(mic->started[0].audio, room->artifacts.microphoneAudio());
    EXPECT_TRUE(system->started.empty());
    model->phase.set(RecordingPhase::idle());

    recording("Call");
    model->activeResume = SavedMeetingResume{};
    model->activeResume->microphoneAudio = "/part/mic-2.wav";
    model->activeResume->systemAudio = "/part/system-2.wav";
    model->pendingResumeSegment = LumivaneAppModel::ResumeSegment{"/part/seg-mic.wav", "/part/seg-system.wav"};
    model->livePartOffset = 90'000;
    model->phase.set(RecordingPhase::recording());
    ASSERT_EQ(system->started.size(), 1u);
    EXPECT_EQ(system->started[0].audio, "/part/system-2.wav");
    EXPECT_EQ(system->started[0].segment, std::filesystem::path("/part/seg-system.wav"));
    EXPECT_EQ(system->started[0].segmentStart, 90'000);
    EXPECT_EQ(mic->started.back().audio, "/part/mic-2.wav");
}

TEST_F(LiveTranscriptTest, AskableLinesMergeFinalSegmentsWithTheCaptionTail) {
    struct Tail : LoggingCaptions {
        Tail(std::shared_ptr<NeighbourLog> log, std::vector<LiveTailLine> lines)
            : LoggingCaptions(std::move(log), "tail"), tail(std::move(lines)) {}
        std::vector<LiveTailLine> lines(std::int64_t after) const override {
            std::vector<LiveTailLine> kept;
            for (const auto& line : tail)
                if (line.endMilliseconds >= after)
                    kept.push_back(line);
            return kept;
        }
        std::vector<LiveTailLine> tail;
    };
    model = makeWired(false, [&](AppModelServices& s) {
        s.liveTranscription = std::make_shared<Tail>(log, std::vector<LiveTailLine>{
                                                              {500, 900, "already final"},
                                                              {5000, 6000, "what about the roadmap"},
                                                              {30000, 31000, "let us talk budgets today"},
                                                              {40000, 41000, ""}});
        s.liveSystemTranscription = std::make_shared<Tail>(log, std::vector<LiveTailLine>{
                                                                    {30500, 31500, "let us talk budgets today"}});
    });
    model->liveFinalizedBeforePart = {{AudioChannel::microphone, 1000}};
    model->liveTranscriptSegments.set({TranscriptSegment::make(0, 900, AudioChannel::microphone, std::nullopt, "Final line")});
    const auto lines = model->liveAskableSegments();
    std::vector<std::string> texts;
    for (const auto& line : lines)
        texts.push_back(line.text);
    EXPECT_EQ(texts, (Calls{"Final line", "what about the roadmap", "let us talk budgets today"}))
        << "the call heard through the microphone counts once, empty lines never";
    ASSERT_EQ(lines.back().channel, AudioChannel::system);
}

} // namespace
} // namespace lumivane::testing
