#include "core/Processing/MeetingProcessingPipeline.h"
#include "core/concurrency/Cancellation.h"
#include "core/concurrency/SystemClock.h"
#include "support/TestEnvironment.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

RunContext context() {
    return RunContext(SystemClock::shared());
}

// A diarizer that finds two voices once `release` lets it; it records whether it was let go and
// whether its run was stopped, and never waits longer than the time-out.
struct GatedDiarizer final : SpeakerDiarizer {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool wasReleased = false;
    bool sawStop = false;
    bool waitForStop = false;

    std::vector<DiarizedTurn> diarize(const std::filesystem::path&, const RunContext& run) override {
        if (waitForStop) {
            for (int i = 0; i < 1000 && !run.isCancelled(); ++i)
                std::this_thread::sleep_for(10ms);
            sawStop = run.isCancelled();
            throw CancellationError();
        }
        wasReleased = released.wait_for(10s) == std::future_status::ready;
        return {{1000, 2500, 4}, {3000, 4000, 8}};
    }
};

struct NamesLater : ::testing::Test {
    NamesLater() {
        audio = environment.root() / "system.wav";
        testing::writeFile(audio, "RIFF");
        meeting.id = Uuid::random();
        meeting.title = "Vendor call";
        transcript = TranscriptDocument(meeting.id,
                                        {TranscriptSegment::make(1000, 2500, AudioChannel::system,
                                                                 std::nullopt, "The vendor ships in May."),
                                         TranscriptSegment::make(3000, 4000, AudioChannel::system,
                                                                 std::nullopt, "Pricing stays the same.")});
        pipeline.speakerLabeler =
            MeetingSpeakerLabeler(MeetingCaptureMode::conversation, {}, diarizer, audio, 0, 0);
        callbacks.onStage = [this](const NoteStageEvent& e) {
            stages.push_back(e);
        };
        callbacks.onSpeakersNamed = [this](const TranscriptDocument& named) {
            namedSeen.push_back(named);
        };
    }

    MeetingProcessingResult run(bool noteBeforeNames = true, bool attemptWriter = true) {
        return pipeline.processWithExistingTranscript(meeting, transcript, {}, std::nullopt, std::nullopt,
                                                      callbacks, attemptWriter, false, noteBeforeNames, {},
                                                      context());
    }

    testing::TestEnvironment environment;
    std::filesystem::path audio;
    std::shared_ptr<GatedDiarizer> diarizer = std::make_shared<GatedDiarizer>();
    MeetingMetadata meeting;
    TranscriptDocument transcript{Uuid::random(), {}};
    MeetingProcessingPipeline pipeline;
    ProcessingCallbacks callbacks;
    std::vector<NoteStageEvent> stages;
    std::vector<TranscriptDocument> namedSeen;
};

TEST_F(NamesLater, TheNoteIsWrittenFromTheUnnamedTranscriptWhileSpeakersAreNamedBesideIt) {
    std::vector<std::string> speakersSeenByWriter;
    pipeline.noteGenerator = [&](const MeetingMetadata&, const TranscriptDocument& t, auto&&...) {
        for (const auto& s : t.segments)
            speakersSeenByWriter.push_back(s.speaker);
        diarizer->release.set_value(); // naming can only finish once the writer has run
        return std::optional<OnDeviceNoteResult>(
            OnDeviceNoteResult{"## Vendor\n- Ships in May", "", 0, std::nullopt});
    };
    const auto result = run();
    EXPECT_TRUE(diarizer->wasReleased);
    EXPECT_EQ(speakersSeenByWriter, (std::vector<std::string>{"Them", "Them"}));
    ASSERT_EQ(result.transcript.segments.size(), 2u);
    EXPECT_EQ(result.transcript.segments[0].speaker, "Speaker 1");
    EXPECT_EQ(result.transcript.segments[1].speaker, "Speaker 2");
    EXPECT_EQ(result.smartSummary, "## Vendor\n- Ships in May");
    EXPECT_EQ(result.noteWriter, NoteWriterKind::onDeviceModel);
    ASSERT_EQ(namedSeen.size(), 1u);
    EXPECT_EQ(namedSeen[0], result.transcript);
    // No naming stage in this way; the word count is of the unnamed transcript's speech.
    EXPECT_EQ(stages, std::vector<NoteStageEvent>{NoteStageEvent::writing(9)});
}

TEST_F(NamesLater, AFailingWriterStillGetsTheNamesOnTheExtractiveNote) {
    pipeline.noteGenerator = [&](auto&&...) -> std::optional<OnDeviceNoteResult> {
        diarizer->release.set_value();
        throw std::runtime_error("model crashed");
    };
    const auto result = run();
    EXPECT_EQ(result.noteWriter, NoteWriterKind::extractive);
    EXPECT_EQ(result.transcript.segments[0].speaker, "Speaker 1");
    EXPECT_EQ(namedSeen.size(), 1u);
}

TEST_F(NamesLater, ACancelledWriterStopsTheNamingAndWaitsForIt) {
    diarizer->waitForStop = true;
    pipeline.noteGenerator = [&](auto&&...) -> std::optional<OnDeviceNoteResult> {
        throw CancellationError();
    };
    EXPECT_THROW(run(), CancellationError);
    EXPECT_TRUE(diarizer->sawStop);
    EXPECT_TRUE(namedSeen.empty());
}

TEST_F(NamesLater, AFailureOfTheNamedCallbackDropsTheBuiltNote) {
    diarizer->release.set_value();
    bool wrote = false;
    pipeline.noteGenerator = [&](auto&&...) {
        wrote = true;
        return std::optional<OnDeviceNoteResult>(OnDeviceNoteResult{"note", "", 0, std::nullopt});
    };
    callbacks.onSpeakersNamed = [](const TranscriptDocument&) {
        throw std::runtime_error("could not save the names");
    };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_TRUE(wrote);
}

TEST_F(NamesLater, ALabellerThatChangesNothingCallsNoNamedCallback) {
    diarizer->release.set_value();
    for (auto& segment : transcript.segments)
        segment.speaker = "Ana";
    pipeline.noteGenerator = [](auto&&...) {
        return std::optional<OnDeviceNoteResult>();
    };
    const auto result = run();
    EXPECT_EQ(result.transcript, transcript);
    EXPECT_TRUE(namedSeen.empty());
}

TEST_F(NamesLater, WithoutAWriterAttemptTheSpeakersAreNamedFirst) {
    diarizer->release.set_value();
    bool writerCalled = false;
    pipeline.noteGenerator = [&](auto&&...) {
        writerCalled = true;
        return std::optional<OnDeviceNoteResult>();
    };
    const auto result = run(true, false);
    EXPECT_FALSE(writerCalled);
    EXPECT_EQ(stages,
              (std::vector<NoteStageEvent>{NoteStageEvent::namingSpeakers(), NoteStageEvent::writing(9)}));
    EXPECT_EQ(result.transcript.segments[1].speaker, "Speaker 2");
    EXPECT_EQ(namedSeen.size(), 1u);
}

} // namespace
} // namespace lumivane
