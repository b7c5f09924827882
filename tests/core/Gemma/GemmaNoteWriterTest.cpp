#include "FakeGemmaEngine.h"

#include "core/Gemma/GemmaNoteWriter.h"
#include "core/concurrency/Cancellation.h"
#include "core/concurrency/SystemClock.h"

#include <gtest/gtest.h>

#include <future>
#include <stop_token>

namespace lumivane::testing {
namespace {

TranscriptSegment segment(std::int64_t start, AudioChannel channel, const std::string& text,
                          std::optional<std::string> speaker = std::nullopt) {
    return TranscriptSegment::make(start, start + 4000, channel, std::move(speaker), text);
}

RawNote typed(const std::string& text, std::optional<std::int64_t> at = std::nullopt) {
    return {at.value_or(0), text, at.has_value()};
}

// A writer over a slot whose only model is a fake engine; each model call plays the next scripted
// answer (an answer is a text, or a failure thrown at its first token).
struct WriterHarness {
    std::shared_ptr<FakeGemmaEngine> engine = std::make_shared<FakeGemmaEngine>();
    bool ready = true;
    std::optional<std::uint64_t> memory;
    bool loadFails = false;
    GemmaModelPin pin = [] {
        GemmaModelPin p;
        p.fileName = "model.gguf";
        p.bytes = 10;
        return p;
    }();
    GemmaModelSlot slot{"/nonexistent/model.gguf", pin,
                        [this](const std::filesystem::path&) -> std::shared_ptr<GemmaEngine> {
                            if (loadFails) throw GemmaFailure(GemmaFailureKind::load);
                            return engine;
                        },
                        [this] { return ready; }, [this] { return memory; }};
    std::vector<FakeGemmaEngine::Scripted> answers;  // one per model call, in order; then empty answers
    std::size_t callsMade = 0;
    std::vector<std::pair<int, int>> progress;
    std::optional<std::string> titlePrompt = std::string("Title this note");
    std::vector<std::string> titleRequests;
    GemmaNoteRequest request;

    WriterHarness() {
        engine->onPrime = [this](const std::vector<std::int32_t>&) {
            const auto answer = callsMade < answers.size() ? answers[callsMade] : FakeGemmaEngine::Scripted(std::string());
            ++callsMade;
            std::lock_guard lock(engine->mutex);
            engine->script.clear();
            engine->script.push_back(answer);
        };
        request.meeting.id = Uuid::random();
        request.meeting.title = "Launch review";
        request.meeting.captureMode = MeetingCaptureMode::conversation;
        request.transcript = TranscriptDocument(request.meeting.id,
                                                {segment(0, AudioChannel::microphone, "We should ship."),
                                                 segment(30'000, AudioChannel::system, "Friday works for us."),
                                                 segment(95'000, AudioChannel::microphone, "Then ship it on Friday.")});
    }

    GemmaNoteWriter writer(GemmaNoteLength length = GemmaNoteLength::shorter) {
        return GemmaNoteWriter(
            slot, length, "Footer", std::nullopt,
            [this](const std::string& note) {
                titleRequests.push_back(note);
                return titlePrompt;
            },
            [](const std::string& line) { return line == "Untitled" ? std::string() : "«" + line + "»"; });
    }

    GemmaNoteProgress recorder() {
        return [this](int done, int total) { progress.emplace_back(done, total); };
    }

    std::optional<OnDeviceNoteResult> write(GemmaNoteLength length = GemmaNoteLength::shorter) {
        return writer(length).write(request, recorder(), RunContext(SystemClock::shared()));
    }

    // The prompt text of the n-th priming (every byte is one token of the fake engine).
    std::string primedText(std::size_t n) const {
        std::lock_guard lock(engine->mutex);
        std::string text;
        for (const auto token : engine->primed.at(n))
            if (token < 256) text += static_cast<char>(token);
        return text;
    }
    std::size_t primings() const {
        std::lock_guard lock(engine->mutex);
        return engine->primed.size();
    }

    // Tokens of the whole prompt in closed chat form, as the fit test counts them.
    std::int64_t wholePromptTokens(GemmaNoteLength length) {
        Gemma gemma(engine);
        const auto prompt = writer(length).wholeStablePrompt(request);
        return static_cast<std::int64_t>(gemma.tokens(std::vector<std::string>{prompt.head, prompt.tail}, true).size());
    }
};

struct WriterFixture : ::testing::Test, WriterHarness {};

TEST_F(WriterFixture, AShortMeetingIsOnePartWithCitedTimesAFooterAndATitle)
{
    request.meeting.title = "Untitled";
    answers = {std::string("<think>plan</think>## Topic\n\n- Ship it [3]."), std::string("\n  Friday launch  \nmore")};
    const auto result = write();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->markdown, "## Topic\n\n- Ship it `00:01:35`");
    EXPECT_EQ(result->title, "«Friday launch»");
    EXPECT_EQ(result->skippedParts, 0);
    EXPECT_EQ(result->footer, "Footer");
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(titleRequests, std::vector<std::string>{result->markdown});
    std::lock_guard lock(engine->mutex);
    EXPECT_EQ(engine->samplers, (std::vector<GemmaSampling>{GemmaSampling::note(), GemmaSampling::greedy()}));
}

TEST_F(WriterFixture, OnlyAnAutomaticOrGuessedTitleIsReplaced)
{
    struct Case {
        std::string title;
        bool userOwned;
        bool guess;
        std::optional<std::string> titlePrompt;
        std::string answer;
        std::string expected;
        bool asked;
    };
    const std::vector<Case> cases = {
        {"Launch review", false, false, "T", "New", "", false},
        {"Launch review", false, true, "T", "New", "«New»", true},
        {"Untitled", true, true, "T", "New", "", false},
        {"untitled meeting", false, false, "T", "New", "«New»", true},
        {"Untitled", false, false, std::nullopt, "New", "", false},
        // The first line decides, even when sanitizing empties it.
        {"Untitled", false, false, "T", " \nUntitled\nSecond", "", true},
    };
    for (const auto& c : cases) {
        callsMade = 0;
        titleRequests.clear();
        engine->primed.clear();
        request.meeting.title = c.title;
        request.meeting.titleIsUserOwned = c.userOwned;
        request.meeting.titleIsGuess = c.guess;
        titlePrompt = c.titlePrompt;
        answers = {std::string("## Topic\n\n- Ship it [3]."), c.answer};
        const auto result = write();
        ASSERT_TRUE(result.has_value()) << c.title;
        EXPECT_EQ(result->title, c.expected) << c.title;
        EXPECT_EQ(primings(), c.asked ? 2u : 1u) << c.title;
    }
}

TEST_F(WriterFixture, TheLengthSetsCapAndStyleAndTheWindowKeepsRoomForTheCapAndMargin)
{
    struct Case {
        GemmaNoteLength length;
        std::int64_t cap;
        std::int64_t spare;
        std::size_t calls;
    };
    for (const auto& c : std::vector<Case>{{GemmaNoteLength::shorter, 2500, 0, 1},
                                           {GemmaNoteLength::shorter, 2500, -1, 2},
                                           {GemmaNoteLength::detailed, 4096, 0, 1},
                                           {GemmaNoteLength::detailed, 4096, -1, 2}}) {
        callsMade = 0;
        engine->primed.clear();
        engine->windowTokens = wholePromptTokens(c.length) + c.cap + 64 + c.spare;
        answers = {std::string("## Topic\n\n- Ship it [1]."), std::string("## Topic\n\n- Again [1].")};
        request.meeting.titleIsUserOwned = true;
        ASSERT_TRUE(write(c.length).has_value());
        EXPECT_EQ(callsMade, c.calls) << c.cap << " " << c.spare;
    }
    // The styles' prompts differ, so each length also lays its prompt out in its own style.
    EXPECT_NE(writer(GemmaNoteLength::shorter).wholePrompt(request), writer(GemmaNoteLength::detailed).wholePrompt(request));
}

TEST_F(WriterFixture, APartThatOverflowsIsSplitAndProgressCountsPastThePlan)
{
    request.meeting.titleIsUserOwned = true;
    answers = {GemmaFailureKind::window, std::string("## Plan\n\n- Ship [1]."),
               std::string("## Dates\n\n- Friday [1].\n\n## Plan\n\n- Agreed [1].")};
    const auto result = write();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}}));
    // Sections every part has come last, merged.
    EXPECT_EQ(result->markdown, "## Dates\n\n- Friday `00:00:30`\n\n## Plan\n\n- Ship `00:00:00`\n- Agreed `00:00:30`");
}

TEST_F(WriterFixture, AStretchGivenUpIsListedAfterABlankLine)
{
    request.meeting.titleIsUserOwned = true;
    engine->windowTokens = wholePromptTokens(GemmaNoteLength::shorter) + 2500 + 63;  // halves only
    // Part (0, 0) answers; part (1, 2) overflows, then (1, 1) answers and (2, 2) overflows alone.
    answers = {std::string("## Plan\n\n- Ship [1]."), GemmaFailureKind::window, std::string("## Plan\n\n- Friday [1]."),
               GemmaFailureKind::window};
    const auto result = write();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->markdown,
              "## Plan\n\n- Ship `00:00:00`\n- Friday `00:00:30`\n\n## Not summarized\n\n"
              "- 00:01:35 to 00:01:39 could not be summarized. It is all in the transcript. `00:01:35`");
    EXPECT_EQ(result->skippedParts, 0);
}

TEST_F(WriterFixture, TypedNotesGoToTheRangeTheirTimeFallsIn)
{
    request.meeting.titleIsUserOwned = true;
    request.rawNotes = {typed("untimed idea"), typed("late remark", 200'000), typed("middle remark", 40'000)};
    engine->windowTokens = wholePromptTokens(GemmaNoteLength::shorter) + 2500 + 63;
    answers = {std::string("## A\n\n- a [1]."), std::string("## B\n\n- b [1]."), std::string("## C\n\n- c [1].")};
    ASSERT_TRUE(write().has_value());
    // Planned as (0, 0) and (1, 2); with the window that tight the second part still fits.
    ASSERT_EQ(primings(), 2u);
    const auto first = primedText(0);
    const auto second = primedText(1);
    EXPECT_NE(first.find("untimed idea"), std::string::npos);
    EXPECT_EQ(second.find("untimed idea"), std::string::npos);
    EXPECT_NE(second.find("late remark"), std::string::npos);
    EXPECT_NE(second.find("middle remark"), std::string::npos);
    EXPECT_EQ(first.find("late remark"), std::string::npos);
    EXPECT_EQ(first.find("middle remark"), std::string::npos);
}

TEST_F(WriterFixture, NoSpeechOrNoModelMeansNoNoteAndNoCall)
{
    request.transcript = TranscriptDocument(request.meeting.id, {segment(0, AudioChannel::microphone, "[BLANK_AUDIO]")});
    EXPECT_FALSE(write().has_value());
    EXPECT_EQ(primings(), 0u);
    ready = false;
    EXPECT_FALSE(write().has_value());
    EXPECT_EQ(primings(), 0u);
}

TEST_F(WriterFixture, FailuresBecomeShortKinds)
{
    struct Case {
        std::string name;
        std::function<void(WriterHarness&)> setUp;
        std::string kind;
    };
    const std::vector<Case> cases = {
        {"memory gate", [](WriterHarness& f) { f.memory = 0; }, "memory"},
        {"load", [](WriterHarness& f) { f.loadFails = true; }, "load"},
        {"tokenizer", [](WriterHarness& f) { f.engine->failTokenize = GemmaFailureKind::window; }, "window"},
        {"tokenizer engine", [](WriterHarness& f) { f.engine->failTokenize = GemmaFailureKind::engine; }, "engine"},
        {"engine twice", [](WriterHarness& f) { f.answers = {GemmaFailureKind::engine, GemmaFailureKind::engine}; },
         "engine"},
        {"nothing usable", [](WriterHarness& f) { f.answers = {std::string("I cannot."), std::string("Sorry.")}; },
         "nothingWritten"},
        {"engine then nothing", [](WriterHarness& f) { f.answers = {GemmaFailureKind::engine, std::string("No.")}; },
         "nothingWritten"},
    };
    for (const auto& c : cases) {
        WriterHarness fresh;
        c.setUp(fresh);
        try {
            fresh.write();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const GemmaNoteError& error) {
            EXPECT_EQ(error.text(), c.kind) << c.name;
        }
    }
}

TEST_F(WriterFixture, StoppingTheRunAbortsTheEngineAndEndsInCancellation)
{
    std::stop_source stop;
    answers = {std::string("## Topic\n\n- Ship it [3].")};
    engine->onNext = [&] { stop.request_stop(); };
    EXPECT_THROW(writer().write(request, recorder(), RunContext(SystemClock::shared(), stop.get_token())),
                 CancellationError);
    EXPECT_GE(engine->aborts.load(), 1);
    EXPECT_EQ(primings(), 1u);

    // A run stopped before its turn on the queue calls nothing and aborts no other note's model.
    WriterHarness fresh;
    std::stop_source early;
    early.request_stop();
    EXPECT_THROW(fresh.writer().write(fresh.request, {}, RunContext(SystemClock::shared(), early.get_token())),
                 CancellationError);
    EXPECT_EQ(fresh.primings(), 0u);
    EXPECT_EQ(fresh.engine->aborts.load(), 0);
}

TEST_F(WriterFixture, StoppingAQueuedNoteLeavesTheRunningOneAlone)
{
    using namespace std::chrono_literals;
    request.meeting.titleIsUserOwned = true;
    answers = {std::string("## Topic\n\n- Ship it [3].")};
    std::promise<void> started;
    auto startedFuture = started.get_future();
    std::promise<void> release;
    const auto released = release.get_future().share();
    std::atomic<bool> first{true};
    engine->onNext = [&] {
        if (!first.exchange(false)) return;
        started.set_value();
        released.wait_for(10s);
    };
    auto running = std::async(std::launch::async,
                              [&] { return writer().write(request, {}, RunContext(SystemClock::shared())); });
    ASSERT_EQ(startedFuture.wait_for(10s), std::future_status::ready);
    std::stop_source stop;
    auto queued = std::async(std::launch::async, [&] {
        return writer().write(request, {}, RunContext(SystemClock::shared(), stop.get_token()));
    });
    stop.request_stop();
    release.set_value();
    EXPECT_THROW(queued.get(), CancellationError);
    const auto note = running.get();
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->markdown, "## Topic\n\n- Ship it `00:01:35`");
    EXPECT_EQ(engine->aborts.load(), 0);
    EXPECT_EQ(primings(), 1u);
}

} // namespace
} // namespace lumivane::testing
