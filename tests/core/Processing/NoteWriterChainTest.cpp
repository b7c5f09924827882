#include "core/Gemma/GemmaNoteProvider.h"
#include "core/OnDeviceNotes/GuidedNotes.h"
#include "core/OnDeviceNotes/LanguageModel.h"
#include "core/Processing/MeetingProcessingPipeline.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/concurrency/Cancellation.h"
#include "core/concurrency/SystemClock.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace lumivane::testing {
namespace {

// The local model's provider, answering as the test says.
struct ScriptedLocalModel final : GemmaNoteProviding {
    bool ready = true;
    std::optional<std::string> reason;
    std::function<std::optional<OnDeviceNoteResult>()> answer;
    std::vector<GemmaNoteRequest> requests;
    bool isReady() const override { return ready; }
    std::optional<std::string> notReadyReason() const override { return reason; }
    std::optional<OnDeviceNoteResult> write(const GemmaNoteRequest& request, const GemmaNoteProgress& progress,
                                            const RunContext&) override {
        requests.push_back(request);
        if (progress) progress(1, 1);
        return answer();
    }
};

// The computer's on-device model: writes a note citing the first sentence, or fails every call.
struct ScriptedSystemModel final : LanguageModel {
    bool available = true;
    std::optional<LanguageModelError::Case> failure;
    std::atomic<int> calls{0};

    bool isAvailable() const override { return available; }
    int contextSize() const override { return 0; }
    GeneratedContent respond(const LanguageModelRequest& request, std::stop_token) override {
        ++calls;
        if (failure) throw LanguageModelError(*failure);
        if (request.schema && request.schema->at("title") == "OverviewNotes")
            return OverviewNotes{"Summary", {{"The launch moves to Friday", {1}, {}}}}.generatedContent();
        return {nlohmann::json("Launch plan"), std::nullopt};
    }
    GeneratedContent streamResponse(const LanguageModelRequest& request,
                                    const std::function<void(const GeneratedContent&)>&, std::stop_token) override {
        ++calls;
        if (failure) throw LanguageModelError(*failure);
        if (request.schema->at("title") == "ChunkNotes") {
            ChunkNotes notes;
            notes.topics.push_back(Topic{"Launch", {Cited{"Ship on Friday", {1}, {}}}});
            notes.titleHint = "Launch";
            return notes.generatedContent();
        }
        return MergedNotes{"System title", {{"Launch", {{"Ship on Friday", {1}, {}}}}}, {}, {}, {}}.generatedContent();
    }
};

struct NoteWriterChain : ::testing::Test {
    TestEnvironment environment;
    std::shared_ptr<ScriptedLocalModel> local = std::make_shared<ScriptedLocalModel>();
    std::shared_ptr<ScriptedSystemModel> system = std::make_shared<ScriptedSystemModel>();
    std::mutex linesLock;
    std::vector<std::string> lines;
    MeetingMetadata meeting{Uuid::random(), "Launch review", Instant::fromSecondsSince1970(1741941005), std::nullopt,
                            MeetingStatus::processing, "general", MeetingCaptureMode::conversation};
    TranscriptDocument transcript{meeting.id,
                                  {TranscriptSegment::make(0, 4000, AudioChannel::microphone, std::string("Me"),
                                                           "We ship the launch on Friday after the review."),
                                   TranscriptSegment::make(5000, 9000, AudioChannel::system, std::string("Ana"),
                                                           "Friday works for the whole team.")}};

    NoteWriterChain() {
        ProcessingDiagnostics::setSink([this](const std::string& line) {
            std::lock_guard lock(linesLock);
            lines.push_back(line);
        });
        LanguageModel::setSystemDefault(system);
        OnDeviceGemma::setProvider(local);
    }
    ~NoteWriterChain() override {
        OnDeviceGemma::setProvider(nullptr);
        LanguageModel::setSystemDefault(nullptr);
        ProcessingDiagnostics::setSink({});
    }

    MeetingProcessingResult run(const RunContext& context = RunContext(SystemClock::shared())) {
        MeetingProcessingPipeline pipeline;
        pipeline.noteGenerator = MeetingProcessingPipeline::onDeviceNoteGenerator();
        return pipeline.buildResult(meeting, transcript, {}, std::nullopt, std::string("English"), {}, true, false,
                                    context);
    }
};

const OnDeviceNoteResult localNote{"## Local\n\n- Ship it `00:00:00`", "Local title", 0, "Written on-device with Gemma"};

TEST_F(NoteWriterChain, EachWriterFailingHandsOverToTheNextAndOnlyANoteCountsAsWritten)
{
    using LocalAnswer = std::function<std::optional<OnDeviceNoteResult>()>;
    const LocalAnswer writes = [] { return std::optional(localNote); };
    const LocalAnswer nothing = [] { return std::optional<OnDeviceNoteResult>(); };
    const LocalAnswer fails = []() -> std::optional<OnDeviceNoteResult> { throw GemmaNoteError("engine"); };
    const LocalAnswer engineCancelled = []() -> std::optional<OnDeviceNoteResult> {
        throw GemmaFailure(GemmaFailureKind::cancelled);
    };
    const std::string succeeded = "On-device writer succeeded, writing steps: ";
    const std::string systemFailed =
        "On-device writer failed, type: lumivane.OnDeviceNoteWriterError, category=other "
        "domain=LumivaneCore.OnDeviceNoteWriterError code=3, error: redacted, chunk: ";
    struct Case {
        std::string name;
        bool installed;
        bool ready;
        LocalAnswer local;
        bool systemAvailable;
        bool systemFails;
        std::vector<std::string> expectedLines;  // prefixes, in order
        std::optional<std::string> noteHolds;     // nothing: the extractive note
        bool retryMayHelp;
        bool systemCalled;
    };
    const std::vector<Case> cases = {
        {"local writes", true, true, writes, true, false,
         {"Gemma writer at Stop: wrote the note", succeeded + "1, parts not summarized: 0"},
         "## Local\n\n- Ship it `00:00:00`\n\nWritten on-device with Gemma", true, false},
        {"local fails, system writes", true, true, fails, true, false,
         {"Gemma writer at Stop: failed, kind: engine, using the next writer", succeeded}, "Ship on Friday", true, true},
        {"local cancelled inside, system writes", true, true, engineCancelled, true, false,
         {"Gemma writer at Stop: failed, kind: cancelled, using the next writer", succeeded}, "Ship on Friday", true, true},
        {"local returns nothing, system writes", true, true, nothing, true, false,
         {"Gemma writer at Stop: returned no note, using the next writer", succeeded}, "Ship on Friday", true, true},
        {"local not ready, system writes", true, false, writes, true, false,
         {"Gemma writer at Stop: not used, no model file, using the next writer", succeeded}, "Ship on Friday", true, true},
        {"no local, system unavailable", false, true, writes, false, false,
         {"Gemma writer at Stop: not used, not offered on this computer, using the next writer",
          "On-device writer returned no result, falling back to extractive note"},
         std::nullopt, true, false},
        {"local fails, system fails", true, true, fails, true, true,
         {"Gemma writer at Stop: failed, kind: engine, using the next writer", systemFailed}, std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        local->ready = c.ready;
        local->reason = c.ready ? std::nullopt : std::optional<std::string>("no model file");
        local->answer = c.local;
        OnDeviceGemma::setProvider(c.installed ? local : nullptr);
        system->available = c.systemAvailable;
        system->failure = c.systemFails ? std::optional(LanguageModelError::Case::refusal) : std::nullopt;
        system->calls = 0;

        const auto result = run();

        std::vector<std::string> writerLines;
        for (const auto& line : lines)
            for (const auto* prefix : {"Gemma writer", "On-device writer succeeded", "On-device writer failed",
                                       "On-device writer returned"})
                if (line.starts_with(prefix)) writerLines.push_back(line);
        ASSERT_EQ(writerLines.size(), c.expectedLines.size()) << ::testing::PrintToString(lines);
        for (std::size_t i = 0; i < writerLines.size(); ++i)
            EXPECT_TRUE(writerLines[i].starts_with(c.expectedLines[i])) << writerLines[i];
        if (c.noteHolds) {
            EXPECT_EQ(result.noteWriter, NoteWriterKind::onDeviceModel);
            EXPECT_NE(result.smartSummary.find(*c.noteHolds), std::string::npos) << result.smartSummary;
        } else {
            EXPECT_EQ(result.noteWriter, NoteWriterKind::extractive);
        }
        EXPECT_EQ(result.writerRetryMayHelp, c.retryMayHelp);
        EXPECT_EQ(system->calls > 0, c.systemCalled);
    }
}

TEST_F(NoteWriterChain, CancellingTheLocalWriterEndsTheRunWithoutAnotherWriter)
{
    local->answer = []() -> std::optional<OnDeviceNoteResult> { throw CancellationError(); };
    EXPECT_THROW(run(), CancellationError);
    EXPECT_EQ(system->calls, 0);
    for (const auto& line : lines) EXPECT_FALSE(line.starts_with("Gemma writer")) << line;
}

TEST_F(NoteWriterChain, TheNextWriterGetsTheArgumentsTheLocalModelWasOffered)
{
    local->answer = [] { return std::optional<OnDeviceNoteResult>(); };
    MeetingTemplate chosen;
    chosen.id = "standup";
    std::vector<std::string> seen;
    const auto templated = MeetingProcessingPipeline::gemmaFirst(
        TemplatedNoteGenerator([&](const MeetingMetadata&, const TranscriptDocument&, const std::vector<RawNote>& rawNotes,
                                   const std::optional<std::string>&, const std::optional<std::string>& language,
                                   const MeetingTemplate& given, const NoteProgress&, const RunContext&) {
            seen.push_back(given.id + " " + language.value_or("") + " " + rawNotes.front().text);
            return std::optional<OnDeviceNoteResult>();
        }));
    const std::vector<RawNote> notes = {{0, "typed", false}};
    const RunContext context(SystemClock::shared());
    EXPECT_FALSE(templated(meeting, transcript, notes, std::nullopt, std::string("German"), chosen, {}, context));
    ASSERT_EQ(local->requests.size(), 1u);
    EXPECT_EQ(local->requests.back().meetingTemplate->id, "standup");
    EXPECT_EQ(seen, std::vector<std::string>{"standup German typed"});

    StoredNoteChunks stored;
    stored.meetingID = meeting.id;
    stored.writerFingerprint = "saved";
    const auto cached = MeetingProcessingPipeline::gemmaFirst(
        CachedNoteGenerator([&](const MeetingMetadata&, const TranscriptDocument&, const std::vector<RawNote>&,
                                const std::optional<std::string>&, const std::optional<std::string>&,
                                const StoredNoteChunks& given, const NoteProgress&, const RunContext&) {
            seen.push_back(given.writerFingerprint);
            return std::optional(localNote);
        }));
    EXPECT_EQ(cached(meeting, transcript, notes, std::nullopt, std::nullopt, stored, {}, context), localNote);
    EXPECT_FALSE(local->requests.back().meetingTemplate.has_value());
    EXPECT_EQ(seen.back(), "saved");
}

TEST_F(NoteWriterChain, WithoutTheSystemModelTheOtherWritersStayQuiet)
{
    system->available = false;
    const RunContext context(SystemClock::shared());
    EXPECT_FALSE(MeetingProcessingPipeline::onDeviceTitleGenerator()("We ship on Friday.", std::nullopt, {}));
    MeetingProcessingPipeline::onDeviceMergeAhead()(meeting, transcript, {}, std::nullopt, std::nullopt, std::nullopt,
                                                    [] { return false; }, context);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(system->calls, 0);

    system->available = true;
    EXPECT_EQ(MeetingProcessingPipeline::onDeviceTitleGenerator()("We ship on Friday.", std::nullopt, {}), "Launch plan");
    MeetingProcessingPipeline::onDeviceMergeAhead()(meeting, transcript, {}, std::nullopt, std::nullopt, std::nullopt,
                                                    [] { return true; }, context);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Merged ahead while naming speakers: merges=0");
}

} // namespace
} // namespace lumivane::testing
