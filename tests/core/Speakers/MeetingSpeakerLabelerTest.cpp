#include "core/Speakers/MeetingSpeakerLabeler.h"

#include "core/concurrency/FakeClock.h"
#include "support/TestEnvironment.h"

#include <functional>
#include <gtest/gtest.h>

namespace lumivane {
namespace {

struct DiarizerFailure : std::runtime_error {
    DiarizerFailure() : std::runtime_error("no model") {}
};

// A diarizer that answers from a script and remembers its calls.
class ScriptedDiarizer : public SpeakerDiarizer {
public:
    explicit ScriptedDiarizer(std::function<std::vector<DiarizedTurn>()> answer)
        : answer_(std::move(answer)) {}
    std::vector<DiarizedTurn> diarize(const std::filesystem::path& audio, const RunContext&) override {
        calls.push_back(audio);
        return answer_();
    }
    std::vector<std::filesystem::path> calls;

private:
    std::function<std::vector<DiarizedTurn>()> answer_;
};

TranscriptSegment line(std::int64_t start, std::int64_t end, std::string speaker,
                       AudioChannel channel = AudioChannel::system) {
    return TranscriptSegment::make(start, end, channel, std::move(speaker), "words");
}

class MeetingSpeakerLabelerTest : public ::testing::Test {
protected:
    MeetingSpeakerLabelerTest() : context(clock) {
        audio = environment.root() / "system.wav";
        testing::writeFile(audio, "RIFF");
    }

    MeetingSpeakerLabeler labeler(std::shared_ptr<SpeakerDiarizer> diarizer, std::int64_t offset = 0,
                                  std::int64_t from = 0,
                                  MeetingCaptureMode mode = MeetingCaptureMode::conversation) {
        return MeetingSpeakerLabeler(mode, {}, std::move(diarizer), audio, offset, from,
                                     [this](const std::string& text) { lines.push_back(text); });
    }

    testing::TestEnvironment environment;
    FakeClock clock;
    RunContext context;
    std::filesystem::path audio;
    std::vector<std::string> lines;
};

TEST_F(MeetingSpeakerLabelerTest, NothingToNameRunsNothing) {
    auto diarizer = std::make_shared<ScriptedDiarizer>([] { return std::vector<DiarizedTurn>{}; });
    const TranscriptDocument noThem(Uuid::random(),
                                    {line(0, 1000, "Me", AudioChannel::microphone), line(0, 900, "Ana")});
    EXPECT_EQ(labeler(diarizer).label(noThem, context), noThem);
    const TranscriptDocument early(Uuid::random(), {line(0, 1000, "Them")});
    EXPECT_EQ(labeler(diarizer, 0, 5000).label(early, context), early);
    EXPECT_TRUE(diarizer->calls.empty());
    EXPECT_TRUE(lines.empty());
}

TEST_F(MeetingSpeakerLabelerTest, MovesTurnsOntoTheTranscriptTimeline) {
    auto diarizer = std::make_shared<ScriptedDiarizer>([] {
        return std::vector<DiarizedTurn>{{1000, 2500, 4}, {3000, 4000, 8}};
    });
    const TranscriptDocument document(Uuid::random(),
                                      {line(91000, 92500, "Them"), line(93000, 94000, "Them")});
    const auto labelled = labeler(diarizer, 90000, 90000).label(document, context);
    EXPECT_EQ(diarizer->calls, std::vector<std::filesystem::path>{audio});
    EXPECT_EQ(labelled.segments[0].speaker, "Speaker 1");
    EXPECT_EQ(labelled.segments[1].speaker, "Speaker 2");
    EXPECT_EQ(lines,
              std::vector<std::string>{"Speaker names: lines=2 fromApp=0 fromVoice=2 spans=0 voices=2"});
}

TEST_F(MeetingSpeakerLabelerTest, AFailingDiarizerLeavesTheTimelineAlone) {
    auto diarizer =
        std::make_shared<ScriptedDiarizer>([]() -> std::vector<DiarizedTurn> { throw DiarizerFailure(); });
    auto labelling = labeler(diarizer);
    labelling.timeline = {SpeakerSpan(0, 1000, "Ana", "Zoom")};
    const TranscriptDocument document(Uuid::random(), {line(0, 1000, "Them")});
    EXPECT_EQ(labelling.label(document, context).segments[0].speaker, "Ana");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Voice split failed, type=", 0), 0u);
    EXPECT_NE(lines[0].find("DiarizerFailure"), std::string::npos);
    EXPECT_EQ(lines[0].find("no model"), std::string::npos);
    EXPECT_EQ(lines[1], "Speaker names: lines=1 fromApp=1 fromVoice=0 spans=1 voices=0");
}

TEST_F(MeetingSpeakerLabelerTest, CancellationReturnsTheTranscriptUntouchedAndSilently) {
    auto diarizer =
        std::make_shared<ScriptedDiarizer>([]() -> std::vector<DiarizedTurn> { throw CancellationError(); });
    auto labelling = labeler(diarizer);
    labelling.timeline = {SpeakerSpan(0, 1000, "Ana", "Zoom")};
    const TranscriptDocument document(Uuid::random(), {line(0, 1000, "Them")});
    EXPECT_EQ(labelling.label(document, context), document);
    EXPECT_TRUE(lines.empty());
}

TEST_F(MeetingSpeakerLabelerTest, MissingAudioOrDiarizerMeansNoVoices) {
    const TranscriptDocument document(Uuid::random(), {line(0, 1000, "Them")});
    auto diarizer = std::make_shared<ScriptedDiarizer>([] {
        return std::vector<DiarizedTurn>{{0, 1000, 1}};
    });
    auto missing = labeler(diarizer);
    missing.audioURL = environment.root() / "gone.wav";
    EXPECT_EQ(missing.label(document, context), document);
    EXPECT_TRUE(diarizer->calls.empty());
    EXPECT_EQ(labeler(nullptr).label(document, context), document);
    EXPECT_EQ(lines,
              (std::vector<std::string>(2, "Speaker names: lines=1 fromApp=0 fromVoice=0 spans=0 voices=0")));
}

TEST_F(MeetingSpeakerLabelerTest, RoomPassesRunFirstAndTheirNumbersAreKept) {
    auto roomDiarizer = std::make_shared<ScriptedDiarizer>([] {
        return std::vector<DiarizedTurn>{{0, 1000, 1}, {1000, 2000, 2}};
    });
    auto callDiarizer = std::make_shared<ScriptedDiarizer>([] {
        return std::vector<DiarizedTurn>{{0, 1000, 1}, {1000, 2000, 2}};
    });
    auto call = labeler(callDiarizer, 5000, 5000);
    call.roomPasses = {labeler(roomDiarizer, 0, 0, MeetingCaptureMode::inPerson)};
    const TranscriptDocument document(Uuid::random(), {line(0, 1000, "Room"), line(1000, 2000, "Room"),
                                                       line(5000, 6000, "Them"), line(6000, 7000, "Them")});
    const auto labelled = call.label(document, context);
    std::vector<std::string> speakers;
    for (const auto& segment : labelled.segments)
        speakers.push_back(segment.speaker);
    EXPECT_EQ(speakers, (std::vector<std::string>{"Speaker 1", "Speaker 2", "Speaker 3", "Speaker 4"}));
}

TEST(FallbackSpeakerDiarizer, TriesTheFallbackOnlyOnRealFailures) {
    FakeClock clock;
    const RunContext context(clock);
    const std::vector<DiarizedTurn> primaryTurns{{0, 1, 1}};
    const std::vector<DiarizedTurn> fallbackTurns{{5, 6, 2}};
    auto fallback = std::make_shared<ScriptedDiarizer>([&] { return fallbackTurns; });
    int fallbacks = 0;
    const auto onFallback = [&fallbacks](const std::exception&) {
        ++fallbacks;
    };

    FallbackSpeakerDiarizer working(std::make_shared<ScriptedDiarizer>([&] { return primaryTurns; }),
                                    fallback, onFallback);
    EXPECT_EQ(working.diarize("a.wav", context), primaryTurns);
    EXPECT_TRUE(fallback->calls.empty());

    FallbackSpeakerDiarizer cancelled(
        std::make_shared<ScriptedDiarizer>([]() -> std::vector<DiarizedTurn> { throw CancellationError(); }),
        fallback, onFallback);
    EXPECT_THROW(cancelled.diarize("a.wav", context), CancellationError);
    EXPECT_TRUE(fallback->calls.empty());
    EXPECT_EQ(fallbacks, 0);

    FallbackSpeakerDiarizer failing(
        std::make_shared<ScriptedDiarizer>([]() -> std::vector<DiarizedTurn> { throw DiarizerFailure(); }),
        fallback, onFallback);
    EXPECT_EQ(failing.diarize("a.wav", context), fallbackTurns);
    EXPECT_EQ(fallbacks, 1);

    auto broken =
        std::make_shared<ScriptedDiarizer>([]() -> std::vector<DiarizedTurn> { throw DiarizerFailure(); });
    FallbackSpeakerDiarizer bothFail(broken, broken);
    EXPECT_THROW(bothFail.diarize("a.wav", context), DiarizerFailure);
}

} // namespace
} // namespace lumivane
