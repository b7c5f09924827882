#include "core/Processing/MeetingProcessingPipeline.h"

#include "core/concurrency/SystemClock.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

RunContext context() { return RunContext(SystemClock::shared()); }

struct PartTranscriber final : Transcriber {
    std::vector<TranscriptSegment> microphone;
    int calls = 0;
    std::vector<TranscriptSegment> transcribe(const std::filesystem::path&, AudioChannel channel, const RunContext&) override {
        ++calls;
        return channel == AudioChannel::microphone ? microphone : std::vector<TranscriptSegment>{};
    }
};

MeetingMetadata meeting() {
    MeetingMetadata m;
    m.id = Uuid::random();
    m.title = "Planning";
    return m;
}

TranscriptSegment said(int64_t start, const std::string& text) {
    return TranscriptSegment::make(start, start + 2000, AudioChannel::microphone, std::nullopt, text);
}

const std::string sentence = "We agreed that the launch moves to the second week of the quarter.";

TEST(MeetingProcessingPipelineExisting, RefusesATranscriptOfAnotherMeeting) {
    MeetingProcessingPipeline pipeline;
    bool called = false;
    ProcessingCallbacks callbacks;
    callbacks.onStage = [&](const NoteStageEvent&) { called = true; };
    EXPECT_THROW(pipeline.processWithExistingTranscript(meeting(), TranscriptDocument(Uuid::random(), {said(0, sentence)}), {},
                                                        std::nullopt, std::nullopt, callbacks, true, true, true, {}, context()),
                 MeetingProcessingError);
    EXPECT_FALSE(called);
}

TEST(MeetingProcessingPipelineExisting, WritersReadTheWordFixedCopyAndTheResultKeepsTheTranscript) {
    MeetingProcessingPipeline pipeline;
    std::string seen;
    pipeline.noteGenerator = [&](const MeetingMetadata&, const TranscriptDocument& t, auto&&...) {
        seen = t.segments.front().text;
        return std::optional<OnDeviceNoteResult>(OnDeviceNoteResult{"note", "", 0, std::nullopt});
    };
    const auto m = meeting();
    const TranscriptDocument transcript(m.id, {said(0, "we met zefir today [music]")});
    const WordFixes fixes = [](const std::vector<TranscriptSegment>& segments) {
        auto fixed = segments;
        for (auto& s : fixed) s.text = "we met Zephyr today [music]";
        return fixed;
    };
    std::vector<NoteStageEvent> stages;
    bool named = false;
    ProcessingCallbacks callbacks;
    callbacks.onStage = [&](const NoteStageEvent& e) { stages.push_back(e); };
    callbacks.onSpeakersNamed = [&](const TranscriptDocument&) { named = true; };
    const auto result = pipeline.processWithExistingTranscript(m, transcript, {}, std::nullopt, std::nullopt, callbacks, true,
                                                               true, true, fixes, context());
    EXPECT_EQ(seen, "we met Zephyr today [music]");
    EXPECT_EQ(result.transcript, transcript);
    EXPECT_FALSE(named); // without a labeller the transcript cannot change
    EXPECT_EQ(stages, std::vector<NoteStageEvent>{NoteStageEvent::writing(4)});
}

TEST(MeetingProcessingPipelineExisting, AResumedPartGoesAfterTheExistingLines) {
    auto transcriber = std::make_shared<PartTranscriber>();
    transcriber->microphone = {said(1000, sentence)};
    MeetingProcessingPipeline pipeline;
    pipeline.transcriber = transcriber;
    const auto m = meeting();
    const std::vector<TranscriptSegment> existing = {said(9000, "Later existing line here."), said(0, "Earlier existing line.")};
    bool complete = false;
    ProcessingCallbacks callbacks;
    callbacks.onTranscriptionComplete = [&] { complete = true; };
    const auto result = pipeline.processResumedPart(m, existing, std::vector<TranscriptSpeaker>{}, "part-mic.wav", std::nullopt,
                                                    -300, {}, std::nullopt, std::nullopt, callbacks, false, false, context());
    ASSERT_EQ(result.transcript.segments.size(), 3u);
    EXPECT_EQ(result.transcript.segments[0].text, "Later existing line here.");
    EXPECT_EQ(result.transcript.segments[2].startMilliseconds, 1000); // a negative offset counts as 0
    EXPECT_FALSE(result.transcript.speakers().has_value());
    EXPECT_TRUE(complete);
    EXPECT_EQ(result.noteWriter, NoteWriterKind::extractive);
}

TEST(MeetingProcessingPipelineExisting, TranscribeOnlyGivesAnEmptyTranscriptForSilence) {
    auto transcriber = std::make_shared<PartTranscriber>();
    MeetingProcessingPipeline pipeline;
    pipeline.transcriber = transcriber;
    const auto m = meeting();
    const auto transcript = pipeline.transcribeOnly(m, "mic.wav", std::nullopt, context());
    EXPECT_EQ(transcript.meetingID, m.id);
    EXPECT_TRUE(transcript.segments.empty());
    transcriber->microphone = {said(0, sentence)};
    EXPECT_EQ(pipeline.transcribeOnly(m, "mic.wav", std::string("system.wav"), context()).segments.size(), 1u);
    EXPECT_EQ(transcriber->calls, 3);
}

} // namespace
} // namespace lumivane

namespace lumivane {
namespace {

TEST(MeetingProcessingPipelineRewrite, RefusesWithoutSpeechOrANote) {
    const auto m = meeting();
    int calls = 0;
    const NoteGenerator blank = [&](auto&&...) {
        ++calls;
        return std::optional<OnDeviceNoteResult>(OnDeviceNoteResult{"  \n", "T", 0, std::nullopt});
    };
    const auto rewrite = [&](const TranscriptDocument& t, const NoteGenerator& writer) {
        try {
            MeetingProcessingPipeline::rewriteNote(m, t, {}, std::nullopt, std::nullopt, {}, writer, {}, {}, {}, context());
        } catch (const NoteRewriteError& e) {
            return e.errorCase();
        }
        return NoteRewriteError::Case::noTranscript;
    };
    EXPECT_EQ(rewrite(TranscriptDocument(m.id, {said(0, "[music]")}), blank), NoteRewriteError::Case::noTranscript);
    EXPECT_EQ(rewrite(TranscriptDocument(Uuid::random(), {said(0, sentence)}), blank), NoteRewriteError::Case::noTranscript);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rewrite(TranscriptDocument(m.id, {said(0, sentence)}), blank), NoteRewriteError::Case::writerUnavailable);
    EXPECT_STREQ(NoteRewriteError(NoteRewriteError::Case::writerUnavailable).what(),
                 "The on-device writer could not write a note right now. Your old note is unchanged.");
}

TEST(MeetingProcessingPipelineRewrite, FinishesTheNoteAndRetitlesOnlyNumberedPlaceholders) {
    auto m = meeting();
    const TranscriptDocument transcript(m.id, {said(0, sentence)});
    bool plainCalled = false;
    const NoteGenerator plain = [&](auto&&...) {
        plainCalled = true;
        return std::optional<OnDeviceNoteResult>();
    };
    std::vector<std::string> typedSeen;
    const NoteGenerator templated = [&](const MeetingMetadata&, const TranscriptDocument&, const std::vector<RawNote>& typed, auto&&...) {
        for (const auto& n : typed) typedSeen.push_back(n.text);
        return std::optional<OnDeviceNoteResult>(OnDeviceNoteResult{"## Plan\n- Launch moves\n", "Launch timing", 1, std::string(" \n")});
    };
    int titleCalls = 0;
    const TitleGenerator title = [&](auto&&...) {
        ++titleCalls;
        return std::optional<std::string>("Generated");
    };
    NoteFinishing finishing;
    finishing.splitMarks = [](const std::vector<RawNote>& notes) {
        NoteFinishing::Split split;
        for (const auto& n : notes) (n.text == "Marked moment" ? split.marks : split.typed).push_back(n);
        return split;
    };
    finishing.appendMarks = [](const std::string& note, const std::vector<RawNote>& marks, const TranscriptDocument&) {
        return marks.empty() ? note : note + "\n## Moments you marked\n";
    };
    const std::vector<RawNote> notes = {RawNote{1000, "Marked moment", true}, RawNote{2000, "budget", true}};

    m.title = "Team sync";
    auto result = MeetingProcessingPipeline::rewriteNote(m, transcript, notes, std::nullopt, std::nullopt, {}, plain, templated,
                                                         title, finishing, context());
    EXPECT_FALSE(plainCalled);
    EXPECT_EQ(typedSeen, std::vector<std::string>{"budget"});
    EXPECT_EQ(result.markdown, "## Plan\n- Launch moves\n\n## Moments you marked\n");
    EXPECT_EQ(result.title, "");
    EXPECT_EQ(titleCalls, 0);
    EXPECT_EQ(result.skippedParts, 1);

    m.title = "Meeting \u00b7 4";
    result = MeetingProcessingPipeline::rewriteNote(m, transcript, notes, std::nullopt, std::nullopt, {}, plain, templated, title,
                                                    finishing, context());
    EXPECT_EQ(result.title, "Launch timing");
}

} // namespace
} // namespace lumivane
