#include "core/Ask/OnDeviceAsk.h"
#include "core/base/Text.h"
#include "core/concurrency/Cancellation.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Candidate = AskContextBuilder::Candidate;

Uuid id(int n) {
    Uuid::Bytes bytes{};
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

TranscriptSegment line(std::int64_t start, std::string text) {
    return TranscriptSegment{start, start + 1000, AudioChannel::system, "Bo", std::move(text)};
}

Candidate candidate(int n, double started, int matches) {
    Candidate c{id(n), "M" + std::to_string(n), Instant::fromSecondsSince1970(started), {}, {}};
    for (int i = 0; i < std::max(matches, 1); ++i) c.segments.push_back(line(i * 1000, "x"));
    for (int i = 0; i < matches; ++i) c.matchingTimestamps.insert(i * 1000);
    return c;
}

class ScriptedModel final : public OnDeviceLanguageModel {
public:
    Status state = Status::available;
    std::vector<std::string> snapshots;
    std::exception_ptr failure;
    std::string lastInstructions;
    Status status() const override { return state; }
    void streamResponse(const std::string& instructions, const std::string&,
                        const std::function<void(const std::string&)>& onSnapshot, std::stop_token) override {
        lastInstructions = instructions;
        for (const auto& snapshot : snapshots) onSnapshot(snapshot);
        if (failure) std::rethrow_exception(failure);
    }
};

TEST(OnDeviceAsk, ChoosesThreeMeetingsAndSharesTheBudget) {
    const auto chosen = OnDeviceAsk::relevant(
        {candidate(1, 100, 4), candidate(2, 400, 2), candidate(3, 300, 2), candidate(4, 200, 2), candidate(5, 500, 0)});
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[0].meetingID, id(2));
    EXPECT_EQ(chosen[1].meetingID, id(3));
    EXPECT_EQ(chosen[2].meetingID, id(1));
    EXPECT_EQ(OnDeviceAsk::context("What did we do?", {candidate(1, 1, 2)}, 7500), "");

    std::vector<Candidate> big;
    for (int n = 1; n <= 3; ++n) {
        Candidate c{id(n), "T", Instant::fromSecondsSince1970(n), {line(0, std::string(5000, 'a'))}, {0}};
        big.push_back(c);
    }
    const auto context = OnDeviceAsk::context("budget", big, 7500, {"UTC", "en_US"});
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const auto end = context.find("\n\n", start);
        EXPECT_EQ(graphemeCount(context.substr(start, end == std::string::npos ? std::string::npos : end - start)),
                  2497u);  // 2498 less the trailing line break that is trimmed
        start = end + 2;
    }
}

TEST(OnDeviceAsk, FittingSamplingAndNoteContext) {
    EXPECT_EQ(OnDeviceAsk::fit("## H", {std::string(64, 'a'), "b"}, 60), "## H");
    EXPECT_EQ(OnDeviceAsk::fit("## H", {std::string(200, 'a'), "b"}, 105), "## H\n" + std::string(99, 'a'));
    EXPECT_EQ(OnDeviceAsk::fit("## H", {std::string(200, 'a')}, 68), "## H");

    std::vector<TranscriptSegment> hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back(line(i * 1000, std::string(184, 'w')));  // 199 + 1 each
    const auto sample = OnDeviceAsk::evenSample(hundred, 7000);
    ASSERT_EQ(sample.size(), 34u);
    EXPECT_EQ(sample[1].startMilliseconds, 3000);
    EXPECT_EQ(OnDeviceAsk::evenSample(std::vector<TranscriptSegment>(hundred.begin(), hundred.begin() + 2), 7000).size(), 2u);

    Candidate meeting{id(1), "T", Instant::fromSecondsSince1970(0), {line(1000, "b"), line(0, "a")}, {}};
    EXPECT_EQ(OnDeviceAsk::meetingContext(std::string(" \n"), meeting, 7500),
              "## Transcript\n[00:00:00 Bo] a\n[00:00:01 Bo] b");
    const auto withNote = OnDeviceAsk::meetingContext(std::string(5000, 'n'), meeting, 7500);
    EXPECT_TRUE(withNote.starts_with("## Note\n" + std::string(2000, 'n') + "\n\n## Transcript"));
    EXPECT_EQ(OnDeviceAsk::meetingContext(std::string(300, 'n'), meeting, 100), "## Note\n" + std::string(33, 'n'));
}

TEST(OnDeviceAsk, Prompts) {
    const std::string previous(1200, 'p');
    const auto prompt = OnDeviceAsk::meetingPrompt("Q?", "Road\nmap", "CTX", std::pair(std::string("Before?"), previous),
                                                   std::nullopt);
    EXPECT_TRUE(prompt.starts_with("Q?\n\nEarlier in this conversation. Question: Before?\nAnswer: " + std::string(900, 'p') +
                                   "\n\nAnswer in short Markdown bullets."));
    EXPECT_TRUE(prompt.ends_with("\n\n--- Road map ---\nCTX"));
    const auto across = OnDeviceAsk::acrossMeetingsPrompt("Q?", "CTX", std::nullopt, std::nullopt);
    EXPECT_TRUE(across.ends_with("Do not combine different meetings in one bullet.\n\n--- MEETING EVIDENCE ---\nCTX"));
    EXPECT_EQ(OnDeviceAsk::instructions().size(), 304u);
}

TEST(OnDeviceAsk, StreamsDeltasAndMapsErrors) {
    ScriptedModel model;
    model.snapshots = {"abc", "abcde", "abcde"};
    std::vector<std::string> pieces;
    OnDeviceAsk::stream(model, "p", [&](const std::string& piece) { pieces.push_back(piece); });
    EXPECT_EQ(pieces, (std::vector<std::string>{"abc", "de"}));
    EXPECT_EQ(model.lastInstructions, OnDeviceAsk::instructions());

    const auto failureOf = [&](ScriptedModel& m) {
        try {
            OnDeviceAsk::stream(m, "p", [](const std::string&) {});
        } catch (const OnDeviceAskError& error) {
            return error;
        }
        ADD_FAILURE();
        return OnDeviceAskError::emptyAnswer();
    };
    ScriptedModel empty;
    EXPECT_STREQ(failureOf(empty).what(), "The model on this computer returned no answer. Try asking again.");
    ScriptedModel unsupported;
    unsupported.state = OnDeviceLanguageModel::Status::unsupported;
    EXPECT_STREQ(failureOf(unsupported).what(), "The on-device model is not available on this computer.");
    ScriptedModel guarded;
    guarded.failure = std::make_exception_ptr(OnDeviceLanguageModel::Failure(OnDeviceLanguageModel::Failure::Kind::declined, ""));
    EXPECT_EQ(failureOf(guarded), OnDeviceAskError::declined());
    ScriptedModel broken;
    broken.failure = std::make_exception_ptr(std::runtime_error("engine"));
    EXPECT_STREQ(failureOf(broken).what(),
                 "The model on this computer could not answer. Try again, or ask a narrower question.");

    ScriptedModel cancelled;
    cancelled.snapshots = {"a", "ab"};
    std::stop_source stop;
    EXPECT_THROW(OnDeviceAsk::stream(cancelled, "p", [&](const std::string&) { stop.request_stop(); }, nullptr,
                                     stop.get_token()),
                 CancellationError);
    UnavailableOnDeviceModel none;
    EXPECT_EQ(OnDeviceAsk::status(none), OnDeviceLanguageModel::Status::unsupported);
}

} // namespace
} // namespace lumivane
