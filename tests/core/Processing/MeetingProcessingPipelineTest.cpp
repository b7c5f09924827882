#include "core/Processing/MeetingProcessingPipeline.h"

#include "core/Processing/ProcessingDiagnostics.h"
#include "core/Transcription/TranscriptionError.h"
#include "core/Transcription/WhisperCLITranscriber.h"
#include "core/concurrency/Cancellation.h"
#include "core/concurrency/SystemClock.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>

namespace lumivane {
namespace {

using testing::TestEnvironment;
using testing::writeFile;

RunContext context() { return RunContext(SystemClock::shared()); }

// One second of tone: the speech gate hands such a file to the tool whole.
void writeToneWave(const std::filesystem::path& path) {
    std::string data;
    for (int s = 0; s < 16000; ++s) {
        const auto sample = static_cast<int16_t>(0.5 * std::sin(2 * M_PI * 440 * s / 16000.0) * 32767);
        data.push_back(static_cast<char>(sample & 0xFF));
        data.push_back(static_cast<char>((sample >> 8) & 0xFF));
    }
    const auto u32 = [](uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)}; };
    const auto u16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    writeFile(path, "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(16000) +
                        u32(32000) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(data.size())) + data);
}

// A transcriber that answers from a script, counting calls per channel.
struct ScriptedTranscriber final : Transcriber {
    std::vector<TranscriptSegment> microphone;
    std::vector<TranscriptSegment> system;
    bool failSystem = false;
    std::atomic<int> microphoneCalls{0};
    std::atomic<int> systemCalls{0};
    std::vector<TranscriptSegment> transcribe(const std::filesystem::path&, AudioChannel channel, const RunContext&) override {
        if (channel == AudioChannel::microphone) {
            ++microphoneCalls;
            return microphone;
        }
        ++systemCalls;
        if (failSystem) throw std::runtime_error("system engine failed");
        return system;
    }
};

TranscriptSegment said(int64_t start, AudioChannel channel, const std::string& text) {
    return TranscriptSegment::make(start, start + 3000, channel, std::nullopt, text);
}

MeetingMetadata meeting(const std::string& title, MeetingCaptureMode mode = MeetingCaptureMode::conversation) {
    MeetingMetadata m;
    m.id = Uuid::random();
    m.title = title;
    m.captureMode = mode;
    return m;
}

struct Diagnostics {
    std::mutex lock;
    std::vector<std::string> lines;
    Diagnostics() {
        ProcessingDiagnostics::setSink([this](const std::string& line) {
            std::lock_guard guard(lock);
            lines.push_back(line);
        });
    }
    ~Diagnostics() { ProcessingDiagnostics::setSink({}); }
};

const std::string decision = "Well, I mean, we agreed that the launch moves to the second week of the quarter.";
const std::string action = "I will send the revised launch checklist to the whole team by Friday morning.";

MeetingProcessingPipeline pipeline(std::shared_ptr<Transcriber> transcriber, NoteGenerator writer = {},
                                   TitleGenerator title = {}) {
    MeetingProcessingPipeline p;
    p.transcriber = std::move(transcriber);
    p.promptBuilder = EnhancementPromptBuilder("UTC", std::nullopt);
    p.noteGenerator = std::move(writer);
    p.titleGenerator = std::move(title);
    return p;
}

TEST(MeetingProcessingPipeline, ARecordingBecomesATranscriptAndAnExtractiveNoteThroughTheWhisperTool) {
    TestEnvironment env;
    Diagnostics diagnostics;
    const auto folder = env.root() / "meeting";
    writeToneWave(folder / "mic.wav");
    writeToneWave(folder / "system.wav");
    writeFile(env.root() / "model.bin", "weights");
    env.setVariable("FAKE_WHISPER_DIR", env.root().string());
    env.setVariable("FAKE_WHISPER_SEGMENTS_mic", R"([["00:00:01,000","00:00:05,000",")" + decision + R"("]])");
    env.setVariable("FAKE_WHISPER_SEGMENTS_system", R"([["00:00:20,000","00:00:26,000",")" + action + R"("],["00:00:27,000","00:00:28,000","[BLANK_AUDIO]"]])");
    auto whisper = std::make_shared<WhisperCLITranscriber>(WhisperCLIConfiguration(
        std::filesystem::path(LUMIVANE_TRANSCRIPTION_FIXTURES) / "fake-whisper.py", env.root() / "model.bin", "en", 60,
        std::nullopt, SpeechActivityGate()));

    std::vector<NoteStageEvent> stages;
    std::optional<TranscriptDocument> available;
    bool complete = false;
    ProcessingCallbacks callbacks;
    callbacks.onStage = [&](const NoteStageEvent& e) { stages.push_back(e); };
    callbacks.onTranscriptAvailable = [&](const TranscriptDocument& t) { available = t; };
    callbacks.onTranscriptionComplete = [&] { complete = true; };
    const auto m = meeting("Launch planning");
    const auto result = pipeline(whisper).process(m, folder / "mic.wav", folder / "system.wav",
                                                  {RawNote{20000, "Check the launch budget", true}}, std::nullopt,
                                                  std::nullopt, callbacks, true, true, context());

    ASSERT_EQ(result.transcript.segments.size(), 3u); // the tool's "[BLANK_AUDIO]" line stays in the stored transcript
    EXPECT_EQ(result.transcript.meetingID, m.id);
    EXPECT_EQ(result.transcript.segments[0].speaker, "Me");
    EXPECT_EQ(result.transcript.segments[1].speaker, "Them");
    EXPECT_EQ(available, result.transcript);
    EXPECT_TRUE(complete);
    EXPECT_EQ(stages, (std::vector<NoteStageEvent>{NoteStageEvent::transcribing(), NoteStageEvent::writing(30)}));
    EXPECT_EQ(result.noteWriter, NoteWriterKind::extractive);
    EXPECT_TRUE(result.writerRetryMayHelp);
    EXPECT_EQ(result.suggestedTitle, std::nullopt);
    // The prompt is made from the stored transcript's speech and the typed notes.
    EXPECT_TRUE(result.enhancementPrompt.starts_with("# Lumivane enhancement request\n\n## System instructions\n\n"));
    EXPECT_NE(result.enhancementPrompt.find("\n\n## Raw notes\n\n[t=00:00:20] Check the launch budget\n\n"), std::string::npos);
    EXPECT_TRUE(result.enhancementPrompt.ends_with("## Transcript\n\n[00:00:01 Me] " + decision +
                                                   "\n[00:00:20 Them] " + action))
        << result.enhancementPrompt;
    EXPECT_EQ(result.smartSummary,
              "# Launch planning\n\n## Highlights from the transcript\n\n"
              "- We agreed that the launch moves to the second week of the quarter. `00:00:01`\n"
              "- I will send the revised launch checklist to the whole team by Friday morning. `00:00:20`\n"
              "- **Check the launch budget** `00:00:20`\n");
    EXPECT_EQ(diagnostics.lines.back(), "On-device writer skipped: caller disabled the attempt");
    // The transcript serialises for transcript.json.
    EXPECT_EQ(TranscriptDocument::fromJSON(result.transcript.toJSON()), result.transcript);
}

TEST(MeetingProcessingPipeline, AWrittenNoteWinsAndCarriesTitleFooterAndSkippedParts) {
    Diagnostics diagnostics;
    auto transcriber = std::make_shared<ScriptedTranscriber>();
    transcriber->microphone = {said(0, AudioChannel::microphone, decision)};
    const NoteGenerator writer = [](const MeetingMetadata&, const TranscriptDocument&, const std::vector<RawNote>&,
                                    const std::optional<std::string>&, const std::optional<std::string>&,
                                    const NoteProgress& progress, const RunContext&) {
        progress(1, 4);
        progress(4, 4);
        return std::optional<OnDeviceNoteResult>(OnDeviceNoteResult{"## Summary\n- done\n\n", "Launch timing", 2, "  Written here.  "});
    };
    int titleCalls = 0;
    const TitleGenerator title = [&](const std::string&, const std::optional<std::string>&, std::stop_token) {
        ++titleCalls;
        return std::optional<std::string>("Other");
    };
    std::vector<std::pair<int, int>> forwarded;
    ProcessingCallbacks callbacks;
    callbacks.onNoteProgress = [&](int d, int t) { forwarded.emplace_back(d, t); };
    const auto result = pipeline(transcriber, writer, title)
                            .process(meeting("Untitled"), "mic.wav", "system.wav", {}, std::nullopt, std::nullopt,
                                     callbacks, true, true, context());
    EXPECT_EQ(result.noteWriter, NoteWriterKind::onDeviceModel);
    EXPECT_EQ(result.smartSummary, "## Summary\n- done\n\nWritten here.");
    EXPECT_EQ(result.suggestedTitle, "Launch timing");
    EXPECT_EQ(titleCalls, 0);
    EXPECT_EQ(result.skippedNoteParts, 2);
    EXPECT_EQ(forwarded, (std::vector<std::pair<int, int>>{{1, 4}, {4, 4}}));
    EXPECT_EQ(diagnostics.lines.back(), "On-device writer succeeded, writing steps: 4, parts not summarized: 2");
    EXPECT_EQ(transcriber->systemCalls.load(), 1);
}

TEST(MeetingProcessingPipeline, WriterOutcomesFallBackToTheExtractiveNote) {
    auto transcriber = std::make_shared<ScriptedTranscriber>();
    transcriber->microphone = {said(0, AudioChannel::microphone, decision)};
    struct Case {
        const char* name;
        NoteGenerator writer;
        bool attempt;
        std::string line;
    };
    const NoteGenerator none = [](auto&&...) { return std::optional<OnDeviceNoteResult>(); };
    const NoteGenerator failsWithProgress = [](const MeetingMetadata&, const TranscriptDocument&, const std::vector<RawNote>&,
                                               const std::optional<std::string>&, const std::optional<std::string>&,
                                               const NoteProgress& progress, const RunContext&) -> std::optional<OnDeviceNoteResult> {
        progress(3, 7);
        throw std::invalid_argument("secret transcript words");
    };
    const NoteGenerator failsAtOnce = [](auto&&...) -> std::optional<OnDeviceNoteResult> { throw std::runtime_error("x"); };
    const Case cases[] = {
        {"declines", none, true, "On-device writer returned no result, falling back to extractive note"},
        {"fails after progress", failsWithProgress, true,
         "On-device writer failed, type: std.invalid_argument, category=other domain=std.invalid_argument code=1, error: redacted, chunk: 3/7"},
        {"fails at once", failsAtOnce, true,
         "On-device writer failed, type: std.runtime_error, category=other domain=std.runtime_error code=1, error: redacted, no chunk progress"},
        {"not attempted", failsAtOnce, false, "On-device writer skipped: caller disabled the attempt"},
    };
    for (const auto& c : cases) {
        Diagnostics diagnostics;
        const auto result = pipeline(transcriber, c.writer)
                                .process(meeting("Untitled"), "mic.wav", "system.wav", {}, std::nullopt, std::nullopt, {},
                                         c.attempt, true, context());
        EXPECT_EQ(result.noteWriter, NoteWriterKind::extractive) << c.name;
        EXPECT_TRUE(result.writerRetryMayHelp) << c.name;
        EXPECT_EQ(result.skippedNoteParts, 0) << c.name;
        EXPECT_NE(result.smartSummary.find("We agreed that the launch moves"), std::string::npos) << c.name;
        ASSERT_FALSE(diagnostics.lines.empty()) << c.name;
        EXPECT_EQ(diagnostics.lines.back(), c.line) << c.name;
    }
}

TEST(MeetingProcessingPipeline, AGuessedTitleNamesTheExtractiveNoteOnlyForAutomaticTitles) {
    auto transcriber = std::make_shared<ScriptedTranscriber>();
    transcriber->microphone = {said(0, AudioChannel::microphone, decision)};
    int titleCalls = 0;
    const TitleGenerator title = [&](const std::string&, const std::optional<std::string>&, std::stop_token) {
        ++titleCalls;
        return std::optional<std::string>("Launch timing");
    };
    auto automatic = pipeline(transcriber, {}, title).process(meeting("Untitled"), "m", "s", {}, std::nullopt, std::nullopt, {}, false, true, context());
    EXPECT_EQ(automatic.suggestedTitle, "Launch timing");
    EXPECT_TRUE(automatic.smartSummary.starts_with("# Launch timing\n"));
    auto named = pipeline(transcriber, {}, title).process(meeting("Board sync"), "m", "s", {}, std::nullopt, std::nullopt, {}, false, true, context());
    EXPECT_EQ(named.suggestedTitle, std::nullopt);
    auto noTitleAsked = pipeline(transcriber, {}, title).process(meeting("Untitled"), "m", "s", {}, std::nullopt, std::nullopt, {}, false, false, context());
    EXPECT_EQ(noTitleAsked.suggestedTitle, std::nullopt);
    EXPECT_EQ(titleCalls, 1);
}

TEST(MeetingProcessingPipeline, CancellationAndFailuresEndTheRun) {
    auto transcriber = std::make_shared<ScriptedTranscriber>();
    transcriber->microphone = {said(0, AudioChannel::microphone, decision)};
    const NoteGenerator cancelled = [](auto&&...) -> std::optional<OnDeviceNoteResult> { throw CancellationError(); };
    EXPECT_THROW(pipeline(transcriber, cancelled).process(meeting("Untitled"), "m", "s", {}, std::nullopt, std::nullopt, {}, true, true, context()),
                 CancellationError);

    ProcessingCallbacks refusing;
    bool wrote = false;
    refusing.onTranscriptAvailable = [](const TranscriptDocument&) { throw std::runtime_error("could not save"); };
    refusing.onStage = [&](const NoteStageEvent& e) { wrote = wrote || e.kind == NoteStageEvent::Kind::writing; };
    EXPECT_THROW(pipeline(transcriber).process(meeting("Untitled"), "m", "s", {}, std::nullopt, std::nullopt, refusing, true, true, context()),
                 std::runtime_error);
    EXPECT_FALSE(wrote);

    transcriber->failSystem = true;
    EXPECT_THROW(pipeline(transcriber).process(meeting("Untitled"), "m", "s", {}, std::nullopt, std::nullopt, {}, true, true, context()),
                 std::runtime_error);

    auto silent = std::make_shared<ScriptedTranscriber>();
    // Only what engines invent from silence: nothing is left after cleaning.
    silent->microphone = {said(0, AudioChannel::microphone, "Thank you for watching!")};
    EXPECT_THROW(pipeline(silent).process(meeting("Untitled"), "m", "s", {}, std::nullopt, std::nullopt, {}, true, true, context()),
                 TranscriptionError);
}

TEST(MeetingProcessingPipeline, InPersonTranscribesTheMicrophoneOnlyAsRoom) {
    auto transcriber = std::make_shared<ScriptedTranscriber>();
    transcriber->microphone = {said(0, AudioChannel::microphone, decision)};
    transcriber->system = {said(0, AudioChannel::system, action)};
    const auto result = pipeline(transcriber).process(meeting("Untitled", MeetingCaptureMode::inPerson), "m", "s", {}, std::nullopt,
                                                      std::nullopt, {}, false, false, context());
    EXPECT_EQ(transcriber->systemCalls.load(), 0);
    ASSERT_EQ(result.transcript.segments.size(), 1u);
    EXPECT_EQ(result.transcript.segments[0].speaker, "Room");
}

TEST(MeetingProcessingPipeline, ARoomStretchBeforeTheCallIsLabelledRoom) {
    const std::vector<TranscriptSegment> microphone = {said(10000, AudioChannel::microphone, "Before the call started here."),
                                                       said(60000, AudioChannel::microphone, "Right at the moment of the call.")};
    const std::vector<TranscriptSegment> system = {said(70000, AudioChannel::system, "Hello from the other side.")};
    const auto merged = MeetingProcessingPipeline::mergedRecordingSegments(microphone, system, MeetingCaptureMode::conversation, 60000);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].speaker, "Room");
    EXPECT_EQ(merged[1].speaker, "Me");
    EXPECT_EQ(merged[2].speaker, "Them");
    for (std::optional<int64_t> none : {std::optional<int64_t>(0), std::optional<int64_t>(-5), std::optional<int64_t>()})
        EXPECT_EQ(MeetingProcessingPipeline::mergedRecordingSegments(microphone, system, MeetingCaptureMode::conversation, none)[0].speaker, "Me");
    EXPECT_TRUE(MeetingProcessingPipeline::mergedRecordingSegments({said(0, AudioChannel::microphone, "")}, system,
                                                                   MeetingCaptureMode::inPerson, std::nullopt).empty());
    MeetingMetadata upgraded = meeting("x");
    upgraded.upgradedToCallAt = 60.0;
    EXPECT_EQ(MeetingProcessingPipeline::upgradedToCallMilliseconds(upgraded), 60000);
    upgraded.captureMode = MeetingCaptureMode::inPerson;
    EXPECT_EQ(MeetingProcessingPipeline::upgradedToCallMilliseconds(upgraded), std::nullopt);
}

} // namespace
} // namespace lumivane
