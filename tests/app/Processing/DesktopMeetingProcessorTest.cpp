#include "app/Processing/DesktopMeetingProcessor.h"

#include "core/Gemma/GemmaNoteProvider.h"
#include "core/Library/ArtifactStore.h"
#include "core/OnDeviceNotes/GuidedNotes.h"
#include "core/OnDeviceNotes/LanguageModel.h"
#include "core/Templates/MeetingTemplateCatalog.h"
#include "core/concurrency/SystemClock.h"
#include "platform/activity/RecordingProcessActivity.h"
#include "platform/trash/FakeTrash.h"
#include "processor/LocalMeetingProcessor.h"
#include "storage/MeetingDatabase.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

namespace lumivane::testing {
namespace {

// The downloaded local model, answering as the test says.
struct ScriptedLocalModel final : GemmaNoteProviding {
    bool ready = true;
    std::mutex lock;
    std::vector<GemmaNoteRequest> requests;
    bool isReady() const override { return ready; }
    std::optional<OnDeviceNoteResult> write(const GemmaNoteRequest& request, const GemmaNoteProgress&,
                                            const RunContext&) override {
        std::lock_guard guard(lock);
        requests.push_back(request);
        return OnDeviceNoteResult{"## From the local model\n\n- Ship on Friday", "Local title", 0,
                                  "Written locally"};
    }
};

// This computer's on-device model: one cited line per chunk, merged under one topic.
struct ScriptedSystemModel final : LanguageModel {
    bool available = true;
    std::atomic<int> calls{0};
    bool isAvailable() const override { return available; }
    int contextSize() const override { return 0; }
    GeneratedContent respond(const LanguageModelRequest& request, std::stop_token) override {
        ++calls;
        if (request.schema && request.schema->at("title") == "OverviewNotes")
            return OverviewNotes{"Summary", {{"The launch moves to Friday", {1}, {}}}}.generatedContent();
        return {nlohmann::json("Launch plan"), std::nullopt};
    }
    GeneratedContent streamResponse(const LanguageModelRequest& request,
                                    const std::function<void(const GeneratedContent&)>&,
                                    std::stop_token) override {
        ++calls;
        if (request.schema->at("title") == "ChunkNotes") {
            ChunkNotes notes;
            notes.topics.push_back(Topic{"Launch", {Cited{"System model line", {1}, {}}}});
            return notes.generatedContent();
        }
        return MergedNotes{"System title", {{"Launch", {{"System model line", {1}, {}}}}}, {}, {}, {}}
            .generatedContent();
    }
};

// The processor the application builds, run for real on a library folder with its index.
class DesktopMeetingProcessorTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    ArtifactStore store{environment.libraryRoot() / "meetings"};
    std::shared_ptr<MeetingDatabase> database =
        std::make_shared<MeetingDatabase>(environment.libraryRoot() / "lumivane.sqlite3");
    std::shared_ptr<ScriptedLocalModel> local = std::make_shared<ScriptedLocalModel>();
    std::shared_ptr<ScriptedSystemModel> system = std::make_shared<ScriptedSystemModel>();

    DesktopMeetingProcessorTest() { LanguageModel::setSystemDefault(system); }
    ~DesktopMeetingProcessorTest() override {
        OnDeviceGemma::setProvider(nullptr);
        LanguageModel::setSystemDefault(nullptr);
    }

    std::shared_ptr<LocalMeetingProcessor> processor() {
        DesktopMeetingProcessorSetup setup;
        setup.database = database;
        setup.activity = std::make_shared<RecordingProcessActivity>();
        setup.trash = std::make_shared<FakeTrash>(environment.root() / "trash");
        setup.networkRecorder = NetworkRecorder::make();
        return makeDesktopMeetingProcessor(setup);
    }

    // A stopped call with its channel files and the transcript the live reader handed over.
    std::pair<MeetingMetadata, MeetingArtifacts> stoppedMeeting() {
        MeetingMetadata meeting(Uuid::random(), "Launch review", Instant::fromSecondsSince1970(1765000000),
                                Instant::fromSecondsSince1970(1765000090), MeetingStatus::captured, "general",
                                MeetingCaptureMode::conversation);
        const auto artifacts = store.createMeeting(meeting);
        writeFile(artifacts.microphoneAudio(), "RIFF");
        writeFile(artifacts.systemAudio(), "RIFF");
        return {meeting, artifacts};
    }

    static TranscriptDocument transcriptOf(const Uuid& meetingID) {
        return TranscriptDocument(
            meetingID,
            {TranscriptSegment::make(0, 4000, AudioChannel::microphone, std::string("Me"),
                                     "We ship the launch on Friday after the design review is done."),
             TranscriptSegment::make(5000, 9000, AudioChannel::system, std::string("Ana"),
                                     "Friday works for the whole team and I will tell the customers."),
             TranscriptSegment::make(10000, 15000, AudioChannel::microphone, std::string("Me"),
                                     "Maria owns the customer interviews and sends the notes on Monday.")});
    }

    static LocalTranscriptionPreferencesSnapshot preferences() {
        LocalTranscriptionPreferencesSnapshot snapshot;
        snapshot.language = "en-US";
        return snapshot;
    }
};

TEST_F(DesktopMeetingProcessorTest, TheLocalModelWritesFirstThenTheOnDeviceModelThenTheExtractiveNote) {
    struct Case {
        const char* name;
        bool localInstalled;
        bool localReady;
        bool systemAvailable;
        NoteWriterKind writer;
        const char* noteHolds;
        bool localAsked;
        bool systemAsked;
    };
    const Case cases[] = {
        {"local model installed and ready", true, true, true, NoteWriterKind::onDeviceModel,
         "From the local model", true, false},
        {"local model not ready", true, false, true, NoteWriterKind::onDeviceModel, "System model line",
         false, true},
        {"no local model", false, false, true, NoteWriterKind::onDeviceModel, "System model line", false,
         true},
        {"no model at all", false, false, false, NoteWriterKind::extractive, "Friday", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        local->ready = c.localReady;
        local->requests.clear();
        system->available = c.systemAvailable;
        system->calls = 0;
        OnDeviceGemma::setProvider(c.localInstalled ? local : nullptr);
        const auto [meeting, artifacts] = stoppedMeeting();
        LocalMeetingProcessor::ProcessOptions options;
        options.existingTranscript = transcriptOf(meeting.id);

        const auto result = processor()->process(meeting, artifacts, store, preferences(), options,
                                                 RunContext(SystemClock::shared()));

        EXPECT_EQ(result.noteWriter, c.writer);
        const auto note = store.loadText(artifacts.smartSummary());
        EXPECT_NE(note.find(c.noteHolds), std::string::npos) << note;
        EXPECT_EQ(store.loadMetadata(artifacts).status, MeetingStatus::ready);
        EXPECT_EQ(!local->requests.empty(), c.localAsked);
        EXPECT_EQ(system->calls > 0, c.systemAsked);
    }
}

TEST_F(DesktopMeetingProcessorTest, ARewriteWithATemplateHandsTheTemplateToTheLocalModel) {
    OnDeviceGemma::setProvider(local);
    auto [meeting, artifacts] = stoppedMeeting();
    LocalMeetingProcessor::ProcessOptions options;
    options.existingTranscript = transcriptOf(meeting.id);
    const auto made = processor();
    made->process(meeting, artifacts, store, preferences(), options, RunContext(SystemClock::shared()));
    local->requests.clear();

    const auto shape = MeetingTemplateCatalog::general();
    made->rewriteNote(store.loadMetadata(artifacts), artifacts, store, preferences(), shape, {},
                      RunContext(SystemClock::shared()));

    ASSERT_EQ(local->requests.size(), 1u);
    ASSERT_TRUE(local->requests[0].meetingTemplate.has_value());
    EXPECT_EQ(local->requests[0].meetingTemplate->id, shape.id);
    EXPECT_NE(store.loadText(artifacts.smartSummary()).find("From the local model"), std::string::npos);
}

} // namespace
} // namespace lumivane::testing
