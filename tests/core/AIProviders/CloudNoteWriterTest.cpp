#include "core/AIProviders/CloudNoteWriter.h"

#include "core/AIProviders/AIEnhancementService.h"
#include "core/AIProviders/FakeProvider.h"
#include "core/Processing/MeetingNotesComposer.h"
#include "core/Words/WordFixLayer.h"
#include "core/base/Text.h"
#include "core/concurrency/Cancellation.h"
#include "core/concurrency/ManualMainExecutor.h"

#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

namespace lumivane {
namespace {

using Service = AIEnhancementService;
using testing::FakeProvider;

const std::string apiKey = "sk-live-SECRET123";

class KeptSet final : public KeptMeetingLookup {
public:
    bool isKeptOnDevice(const Uuid& id) const override {
        std::lock_guard guard(mutex_);
        if (unreadable_)
            throw KeptMeetingLookupError();
        return kept_.count(id) > 0;
    }
    void keep(const Uuid& id) {
        std::lock_guard guard(mutex_);
        kept_.insert(id);
    }
    void makeUnreadable() {
        std::lock_guard guard(mutex_);
        unreadable_ = true;
    }

private:
    mutable std::mutex mutex_;
    std::set<Uuid> kept_;
    bool unreadable_ = false;
};

std::string chunk(const std::string& text) {
    return "data: " + nlohmann::json{{"choices", {{{"delta", {{"content", text}}}}}}}.dump() + "\n\n";
}
const std::string done = "data: [DONE]\n\n";

std::string structuredReply(const MeetingNotes& notes) {
    return nlohmann::json{
        {"choices", {{{"message", {{"content", notes.toJSON().dump()}}}, {"finish_reason", "stop"}}}},
        {"usage", {{"completion_tokens", 42}}}}
        .dump();
}

NumberedSentence sentence(std::int64_t id, std::int64_t start, std::string text) {
    return {id, start, id % 2 ? "Ana" : "Ben", std::move(text)};
}

TranscriptSegment segment(std::int64_t start, std::int64_t end, const std::string& text) {
    return TranscriptSegment::make(start, end, AudioChannel::microphone, std::nullopt, text);
}

CloudNoteEndpoint endpoint() {
    CloudNoteEndpoint endpoint;
    endpoint.provider = EnhancementProvider::openAI;
    endpoint.model = "gpt-test";
    endpoint.apiKey = apiKey;
    endpoint.loggedModel = "GPT Test";
    return endpoint;
}

// Fifty sentences, ten seconds apart, and no marks or prep.
CloudNoteInput longInput(const Uuid& meeting) {
    CloudNoteInput input;
    input.structuredPrompt = "STRUCTURED";
    input.streamingPrompt = "STREAMING";
    for (int i = 1; i <= 50; ++i)
        input.sentences.push_back(sentence(i, i * 10'000, "Line " + std::to_string(i)));
    input.transcript = TranscriptDocument(meeting, {});
    return input;
}

MeetingNotes notesCiting3And7And99() {
    MeetingNotes notes;
    notes.title = "Plan";
    notes.topics = {{"Plan", {{"Ship it", {3}, {}}, {"Hire", {7, 99}, {}}, {"Ghost", {99}, {}}}}};
    notes.actions = {{"Call Sam", std::string("Sam"), {7}}};
    return notes;
}

// One write as the application makes it: on a worker thread while the main executor delivers.
struct WriteRun {
    std::mutex mutex;
    std::vector<std::string> events;
    bool callbacksOnMain = true;
    std::optional<CloudNoteResult> result;
    std::exception_ptr error;

    void note(std::string event, bool onMain) {
        std::lock_guard guard(mutex);
        events.push_back(std::move(event));
        callbacksOnMain = callbacksOnMain && onMain;
    }
    std::vector<std::string> logLines() {
        std::lock_guard guard(mutex);
        std::vector<std::string> lines;
        for (const auto& event : events)
            if (event.starts_with("log:"))
                lines.push_back(event.substr(4));
        return lines;
    }
};

void write(WriteRun& run, const Uuid& meeting, const CloudNoteInput& input,
           std::shared_ptr<const KeptMeetingLookup> lookup, AIProviderSession session,
           const std::function<void()>& firstText = {}, const std::function<void()>& abandoned = {}) {
    auto main = std::make_shared<ManualMainExecutor>();
    session.main = main;
    auto finished = std::async(std::launch::async, [&] {
        try {
            run.result = CloudNoteWriter::write(
                meeting, input, true, endpoint(), lookup, session,
                [&] {
                    run.note("first", main->isCurrent());
                    if (firstText)
                        firstText();
                },
                [&](const std::string& markdown) { run.note("update:" + markdown, main->isCurrent()); },
                [&] {
                    run.note("abandoned", main->isCurrent());
                    if (abandoned)
                        abandoned();
                },
                [&](const std::string& line) { run.note("log:" + line, true); });
        } catch (...) {
            run.error = std::current_exception();
        }
    });
    const auto over = [&] {
        return finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!main->runUntil(over, std::chrono::milliseconds(20)) && std::chrono::steady_clock::now() < limit) {
    }
    ASSERT_TRUE(over()) << "the write did not end";
    finished.get();
}

std::string messageOf(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    }
    return "";
}

TEST(CloudNoteWriter, AStreamedNoteArrivesInOrderAndIsAssembled) {
    FakeProvider provider;
    const std::vector<std::string> pieces = {"## Launch\n- Ship it [1]\n", "## Bud",
                                             "get\n- Tight [2]\n- Made up [99]\n"};
    provider.replyEvents({chunk(pieces[0]), chunk(pieces[1]), chunk(pieces[2]), done});
    const Uuid meeting = Uuid::random();
    CloudNoteInput input;
    input.structuredPrompt = "STRUCTURED";
    input.streamingPrompt = "STREAMING";
    input.sentences = {sentence(1, 5'000, "We ship Friday"), sentence(2, 61'000, "Budget is tight")};
    input.transcript = TranscriptDocument(
        meeting, {segment(5'000, 8'000, "We ship Friday"), segment(61'000, 64'000, "Budget is tight")});
    input.marks = {{5'500, "Marked moment", true}};
    input.prep = MeetingPrep::make({{"q1", "Budget?"}}, {});

    WriteRun run;
    const auto session = provider.session();
    write(run, meeting, input, std::make_shared<KeptSet>(), session);
    ASSERT_FALSE(run.error) << messageOf(run.error);

    const std::string launch = "## Launch\n\n- Ship it `00:00:05`";
    const std::string note = launch + "\n\n## Budget\n\n- Tight `00:01:01`";
    ASSERT_EQ(run.events.size(), 4u);
    EXPECT_EQ(run.events[0], "first");
    EXPECT_EQ(run.events[1], "update:" + launch);
    EXPECT_EQ(run.events[2], "update:" + note);
    EXPECT_TRUE(run.callbacksOnMain);
    const auto characters = pieces[0].size() + pieces[1].size() + pieces[2].size();
    const std::string prefix =
        "log:enhance result id=" + meeting.uuidString() +
        " provider=openai model=GPT Test path=stream style=standard chars=" + std::to_string(characters) +
        " estimatedTokens=" + std::to_string(characters / 4) +
        " sections=2 droppedUnresolved=1 sentences=2 ms=";
    EXPECT_TRUE(run.events[3].starts_with(prefix)) << run.events[3];

    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.result->streamed);
    EXPECT_EQ(run.result->citedIDs, (std::set<std::int64_t>{1, 2}));
    EXPECT_EQ(run.result->markdown, note + "\n\n## Moments you marked\n\n- We ship Friday `00:00:05`"
                                           "\n\n## From your prep\n\n- Budget?: Not discussed");

    const auto requests = provider.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].json()["stream"], true);
    EXPECT_EQ(requests[0].json()["messages"][0]["content"], "STREAMING");
    const auto entries = session.recorder->allEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].purpose, NetworkPurpose::note);
    EXPECT_EQ(entries[0].meetingIDs, std::vector<Uuid>{meeting});
}

TEST(CloudNoteWriter, AFailedStreamFallsBackOnceToStructuredNotes) {
    struct Case {
        const char* reason;
        FakeProvider::Reply stream;
        bool updatedBeforeGivingUp;
    };
    const Case cases[] = {
        {"http500", {500, "application/json", {R"({"error":{"type":"server_error"}})"}}, false},
        {"streamCut", {200, "text/event-stream", {chunk("## A\n- x [1]\n## B\n- y [2]\n")}}, true},
        {"noNoteShape", {200, "text/event-stream", {chunk("## A\n- x [99]\n"), done}}, false},
        {"refused",
         {200,
          "text/event-stream",
          {chunk("## A\n"), R"(data: {"error":{"message":"overloaded"}})"
                            "\n\n"}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        FakeProvider provider;
        provider.reply(c.stream);
        provider.replyJSON(200, structuredReply(notesCiting3And7And99()));
        const Uuid meeting = Uuid::random();
        const auto input = longInput(meeting);
        WriteRun run;
        write(run, meeting, input, std::make_shared<KeptSet>(), provider.session());
        ASSERT_FALSE(run.error) << messageOf(run.error);

        ASSERT_TRUE(run.result);
        EXPECT_FALSE(run.result->streamed);
        EXPECT_EQ(run.result->citedIDs, (std::set<std::int64_t>{3, 7}));
        EXPECT_EQ(run.result->markdown, trimmedWhitespaceAndNewlines(MeetingNotesComposer::compose(
                                            notesCiting3And7And99(), input.sentences, true)));

        const auto abandoned = std::find(run.events.begin(), run.events.end(), "abandoned");
        ASSERT_NE(abandoned, run.events.end());
        EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "abandoned"), 1);
        EXPECT_EQ(std::any_of(run.events.begin(), abandoned,
                              [](const auto& e) { return e.starts_with("update:"); }),
                  c.updatedBeforeGivingUp);
        EXPECT_TRUE(run.callbacksOnMain);
        const auto id = meeting.uuidString();
        EXPECT_EQ(run.logLines(),
                  (std::vector<std::string>{
                      "enhance stream fell back id=" + id + " provider=openai reason=" + c.reason,
                      "enhance result id=" + id +
                          " provider=openai model=GPT Test path=structured style=standard stopReason=stop"
                          " outputTokens=42 topics=1 points=3 actions=1 droppedUnresolved=1 sentences=50"}));

        const auto requests = provider.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].json()["messages"][0]["content"], "STRUCTURED");
        EXPECT_TRUE(requests[1].json().contains("response_format"));
        EXPECT_FALSE(requests[1].json().contains("stream"));
    }
}

TEST(CloudNoteWriter, AnEmptyComposedNoteFailsOnlyForALongTranscript) {
    MeetingNotes empty;
    empty.title = "Nothing";
    for (const std::size_t sentenceCount : {50u, 19u}) {
        SCOPED_TRACE(sentenceCount);
        FakeProvider provider;
        provider.replyJSON(500, "{}");
        provider.replyJSON(200, structuredReply(empty));
        const Uuid meeting = Uuid::random();
        auto input = longInput(meeting);
        input.sentences.resize(sentenceCount);
        WriteRun run;
        write(run, meeting, input, std::make_shared<KeptSet>(), provider.session());
        if (sentenceCount >= 20) {
            ASSERT_TRUE(run.error);
            EXPECT_EQ(messageOf(run.error),
                      "The note came back empty. Your previous note is unchanged. Try Improve again.");
        } else {
            ASSERT_TRUE(run.result) << messageOf(run.error);
            EXPECT_EQ(run.result->markdown, MeetingNotesComposer::emptyResult);
        }
    }
}

TEST(CloudNoteWriter, FailuresReachTheCallerWithoutTheKey) {
    FakeProvider provider;
    provider.replyEvents({chunk("## A\n- x [1]\n"), R"(data: {"error":{"message":"bad key )" + apiKey +
                                                        R"("}})"
                                                        "\n\n"});
    provider.replyJSON(401, R"({"error":{"message":"Incorrect API key provided: )" + apiKey +
                                R"(","type":"invalid_request_error","code":"invalid_api_key"}})");
    const Uuid meeting = Uuid::random();
    WriteRun run;
    write(run, meeting, longInput(meeting), std::make_shared<KeptSet>(), provider.session());
    ASSERT_TRUE(run.error);
    try {
        std::rethrow_exception(run.error);
    } catch (const AIEnhancementError& error) {
        EXPECT_EQ(error.which(), AIEnhancementError::Case::httpFailure);
        EXPECT_EQ(error.status(), 401);
        EXPECT_STREQ(error.what(),
                     "The provider returned an error (HTTP 401): invalid_request_error, invalid_api_key");
    }
    EXPECT_EQ(run.logLines().at(0),
              "enhance stream fell back id=" + meeting.uuidString() + " provider=openai reason=refused");
    for (const auto& event : run.events)
        EXPECT_EQ(event.find(apiKey), std::string::npos) << event;

    // The streamed request alone: a failure part way through names the key only as "[redacted]".
    FakeProvider stream;
    stream.replyEvents({chunk("## A\n- x [1]\n"), R"(data: {"error":{"message":"bad key )" + apiKey +
                                                      R"("}})"
                                                      "\n\n"});
    ProviderTarget target{EnhancementProvider::openAI, "gpt-test", apiKey, std::nullopt, std::nullopt, false};
    std::vector<std::string> updates;
    try {
        Service::streamNote(*CloudAIClearance::noContent(), target, "P", {sentence(1, 0, "x")},
                            stream.session(), {},
                            [&](const std::string& markdown) { updates.push_back(markdown); });
        ADD_FAILURE() << "no failure";
    } catch (const AIEnhancementError& error) {
        EXPECT_EQ(error.which(), AIEnhancementError::Case::providerRefused);
        EXPECT_STREQ(error.what(), "The provider refused the request: bad key [redacted]");
    }
    EXPECT_TRUE(updates.empty());
}

TEST(CloudNoteWriter, StreamedNoteEndsAndCounts) {
    ProviderTarget target{EnhancementProvider::openAI, "gpt-test", apiKey, std::nullopt, std::nullopt, false};
    const std::vector<NumberedSentence> sentences = {sentence(1, 1'000, "a"), sentence(2, 2'000, "b")};
    {
        // A reply in one piece: one first-text call, the final update, every character counted.
        FakeProvider provider;
        const std::string text = "## Caf\xC3\xA9\n- Ordered [2]\n";
        provider.replyJSON(200, nlohmann::json{{"choices", {{{"message", {{"content", text}}}}}}}.dump());
        int first = 0;
        std::vector<std::string> updates;
        const auto note = Service::streamNote(
            *CloudAIClearance::noContent(), target, "P", sentences, provider.session(), [&] { ++first; },
            [&](const std::string& markdown) { updates.push_back(markdown); });
        EXPECT_EQ(note, (StreamedNote{"## Caf\xC3\xA9\n\n- Ordered `00:00:02`",
                                      {2},
                                      0,
                                      static_cast<std::int64_t>(graphemeCount(text))}));
        EXPECT_EQ(first, 1);
        EXPECT_EQ(updates, std::vector<std::string>{note.markdown});
    }
    {
        // Text without its end marker: unreadable, after the sections already shown.
        FakeProvider provider;
        provider.replyEvents({chunk("## A\n- x [1]\n## B\n- y [2]\n")});
        std::vector<std::string> updates;
        try {
            Service::streamNote(*CloudAIClearance::noContent(), target, "P", sentences, provider.session(),
                                {}, [&](const std::string& markdown) { updates.push_back(markdown); });
            ADD_FAILURE() << "no failure";
        } catch (const AIEnhancementError& error) {
            EXPECT_EQ(error, AIEnhancementError::unreadableResponse());
        }
        EXPECT_EQ(updates, std::vector<std::string>{"## A\n\n- x `00:00:01`"});
    }
    EXPECT_NE((StreamedNote{"x", {1}, 0, 1}), (StreamedNote{"x", {2}, 0, 1}));
}

TEST(CloudNoteWriter, AKeptMeetingIsNeverSent) {
    for (const bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable ? "unreadable" : "kept");
        FakeProvider provider;
        const Uuid meeting = Uuid::random();
        auto lookup = std::make_shared<KeptSet>();
        if (unreadable)
            lookup->makeUnreadable();
        else
            lookup->keep(meeting);
        WriteRun run;
        write(run, meeting, longInput(meeting), lookup, provider.session());
        ASSERT_TRUE(run.error);
        EXPECT_THROW(std::rethrow_exception(run.error), MeetingIsKeptOnDevice);
        EXPECT_EQ(run.events, std::vector<std::string>{"abandoned"});
        EXPECT_EQ(provider.requestCount(), 0u);
        EXPECT_EQ(CloudNoteWriter::title(meeting, "## Plan\n- Ship the budget review", endpoint(), lookup,
                                         provider.session()),
                  std::nullopt);
        EXPECT_EQ(provider.requestCount(), 0u);
    }

    // Kept between the two attempts: the structured attempt asks the gate again and is refused.
    FakeProvider provider;
    provider.replyJSON(500, "{}");
    const Uuid meeting = Uuid::random();
    auto lookup = std::make_shared<KeptSet>();
    WriteRun run;
    write(run, meeting, longInput(meeting), lookup, provider.session(), {}, [&] { lookup->keep(meeting); });
    EXPECT_THROW(std::rethrow_exception(run.error), MeetingIsKeptOnDevice);
    EXPECT_EQ(provider.requestCount(), 1u);
}

TEST(CloudNoteWriter, ACancelledWriteSendsNoStructuredRequest) {
    FakeProvider provider;
    FakeProvider::Reply endless{200, "text/event-stream", {chunk("## A\n")}};
    endless.endless = true;
    provider.reply(endless);
    std::stop_source stop;
    auto session = provider.session();
    session.stop = stop.get_token();
    const Uuid meeting = Uuid::random();
    WriteRun run;
    write(run, meeting, longInput(meeting), std::make_shared<KeptSet>(), session,
          [&] { stop.request_stop(); });
    ASSERT_TRUE(run.error);
    bool cancelled = false;
    try {
        std::rethrow_exception(run.error);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const UrlError& error) {
        cancelled = error.code() == UrlErrorCode::cancelled;
    } catch (...) {
    }
    EXPECT_TRUE(cancelled) << messageOf(run.error);
    EXPECT_EQ(run.events, (std::vector<std::string>{"first", "abandoned"}));
    EXPECT_EQ(provider.requestCount(), 1u);
}

TEST(CloudNoteWriter, TitlesAreBestEffort) {
    FakeProvider provider;
    provider.replyJSON(200,
                       nlohmann::json{{"choices", {{{"message", {{"content", "Budget Review."}}}}}}}.dump());
    provider.replyJSON(500, "{}");
    const Uuid meeting = Uuid::random();
    const auto lookup = std::make_shared<KeptSet>();
    const std::string note = "## Plan\n- Ship the budget review";
    EXPECT_EQ(CloudNoteWriter::title(meeting, note, endpoint(), lookup, provider.session()), "Budget Review");
    EXPECT_EQ(CloudNoteWriter::title(meeting, note, endpoint(), lookup, provider.session()), std::nullopt);
    EXPECT_EQ(CloudNoteWriter::title(meeting, "## Moments you marked\n\n- `00:00:01`", endpoint(), lookup,
                                     provider.session()),
              std::nullopt);
    EXPECT_EQ(provider.requestCount(), 2u);
}

TEST(CloudNoteWriter, FallbackReasons) {
    const std::pair<std::exception_ptr, std::string> cases[] = {
        {std::make_exception_ptr(AIEnhancementError::providerRefused("no")), "refused"},
        {std::make_exception_ptr(AIEnhancementError::httpFailure(429, "")), "http429"},
        {std::make_exception_ptr(AIEnhancementError::unreadableResponse()), "streamCut"},
        {std::make_exception_ptr(AIEnhancementError::emptyResponse()), "noNoteShape"},
        {std::make_exception_ptr(AIEnhancementError::missingModel()), "missingModel"},
        {std::make_exception_ptr(AIEnhancementError::structuredDecodingFailed("x")),
         "structuredDecodingFailed"},
        {std::make_exception_ptr(AIEnhancementError::invalidEndpoint()), "invalidEndpoint"},
        {std::make_exception_ptr(UrlError(UrlErrorCode::timedOut, "The request timed out.")), "url-1001"},
        {std::make_exception_ptr(std::runtime_error("disk")), "other"},
        {std::make_exception_ptr(CancellationError()), "other"},
    };
    for (const auto& [error, reason] : cases)
        EXPECT_EQ(CloudNoteWriter::fallbackReason(error), reason);

    MeetingNotes notes;
    notes.topics = {{"T", {{"p", {3}, {{"d", {4, 99}}}}}}};
    notes.decisions = {{"d", {5}, {{"dd", {6}}}}};
    notes.questions = {{"q", {7}, {{"qd", {8}}}}};
    notes.actions = {{"a", std::nullopt, {9, 0}}};
    std::vector<NumberedSentence> sentences;
    for (int i = 1; i <= 50; ++i)
        sentences.push_back(sentence(i, i * 1000, "s"));
    EXPECT_EQ(CloudNoteWriter::citedIDs(notes, sentences), (std::set<std::int64_t>{3, 4, 5, 6, 7, 8, 9}));
}

TEST(CloudNoteWriter, InputCarriesFixedWordsAndLeavesMarksOutOfThePrompts) {
    MeetingMetadata meeting;
    meeting.id = Uuid::random();
    meeting.title = "Launch review";
    meeting.startedAt = Instant::fromSecondsSince1970(1772721000);
    meeting.prep = MeetingPrep::make({{"q1", "Budget?"}}, {});
    const TranscriptDocument transcript(
        meeting.id,
        {segment(0, 3'000, "We met cooper tino today."),
         TranscriptSegment::make(3'000, 4'000, AudioChannel::system, std::nullopt, "[BLANK_AUDIO]"),
         TranscriptSegment::make(70'000, 74'000, AudioChannel::system, std::nullopt, "Budget is tight.")});
    const WordFix fix(Uuid::random(), WordFix::Kind::fix, {"cooper tino"}, "Cupertino", std::nullopt, false,
                      false, Instant::fromSecondsSince1970(1.7e9));
    const WordFixLayer layer({fix}, std::nullopt, {});

    const auto input = CloudNoteWriter::input(
        meeting, transcript, "[t=00:00:02] Marked moment\n- Call cooper tino\n", layer, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, NoteStyle::shorter, "APPENDIX");
    EXPECT_EQ(input.transcript, transcript);
    ASSERT_EQ(input.sentences.size(), 2u);
    EXPECT_EQ(input.sentences[0], (NumberedSentence{1, 0, "Me", "We met Cupertino today."}));
    EXPECT_EQ(input.sentences[1], (NumberedSentence{2, 70'000, "Them", "Budget is tight."}));
    EXPECT_EQ(input.marks, (std::vector<RawNote>{{2'000, "Marked moment", true}}));
    EXPECT_EQ(input.prep, meeting.prep);
    EXPECT_EQ(input.style, NoteStyle::shorter);
    for (const auto* prompt : {&input.structuredPrompt, &input.streamingPrompt}) {
        EXPECT_TRUE(prompt->ends_with("\n\nAPPENDIX"));
        EXPECT_NE(prompt->find("Call Cupertino"), std::string::npos);
        EXPECT_EQ(prompt->find("cooper tino"), std::string::npos);
        EXPECT_EQ(prompt->find("Marked moment"), std::string::npos);
    }

    const auto plain =
        CloudNoteWriter::input(meeting, transcript, std::nullopt, WordFixLayer::none(), std::nullopt,
                               std::nullopt, std::nullopt, std::nullopt, NoteStyle::standard);
    EXPECT_TRUE(plain.marks.empty());
    EXPECT_FALSE(plain.streamingPrompt.ends_with("APPENDIX"));
    EXPECT_EQ(CloudNoteWriter::finished("## A\n- a", plain),
              "## A\n- a\n\n## From your prep\n\n- Budget?: Not discussed");
}

} // namespace
} // namespace lumivane
