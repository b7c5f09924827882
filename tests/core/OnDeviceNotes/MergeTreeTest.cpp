#include "OnDeviceNotesFixtures.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::cited;
using testing::notesFor;
using testing::sentence;
using W = OnDeviceNoteWriter;

TEST(MergeInput, FormatsEachChunkAsACitedOutline) {
    ChunkNotes notes;
    notes.titleHint = "Launch";
    notes.topics = {{"Dates", {cited("Ship Friday", {3, 4}, {{"after QA", {5}}})}}};
    notes.decisions = {cited("Keep scope", {6}, {{"no new features", {}}})};
    notes.actions = {{"Email Sam", std::string("Ana"), {7}}, {"Book room", std::nullopt, {}}};
    notes.questions = {cited("Budget?", {8})};
    EXPECT_EQ(W::formatChunksForMerge({notes, ChunkNotes{}}),
              "Chunk 1 (Launch):\n"
              "- Topic: Dates\n"
              "  - Ship Friday [ids: 3,4]\n"
              "    - after QA [ids: 5]\n"
              "- Decision: Keep scope [ids: 6]\n"
              "  - no new features [ids: ]\n"
              "- Action: Email Sam (Ana) [ids: 7]\n"
              "- Action: Book room [ids: ]\n"
              "- Question: Budget? [ids: 8]\n"
              "\n"
              "Chunk 2 ():");
}

TEST(MergeInput, TrimsTheLongestChunkLeastImportantItemFirst) {
    ChunkNotes big;
    big.titleHint = "Big";
    big.topics = {{"One", {cited(std::string(50, 'a'), {1}, {{"detail", {1}}}), cited(std::string(50, 'b'), {2})}},
                  {"Two", {cited(std::string(50, 'c'), {3})}}};
    big.questions = {cited("Why?", {4})};
    ChunkNotes small = notesFor({sentence(9, "x")});
    const std::vector<ChunkNotes> input = {small, big};
    const auto total = static_cast<int>(W::formatChunksForMerge(input).size());
    EXPECT_EQ(W::boundedMergeInput(input, total), input);

    // First the last detail goes, then a point of the fullest topic, then the question.
    auto trimmed = W::boundedMergeInput(input, total - 1);
    EXPECT_TRUE(trimmed[1].topics[0].points[0].details.empty());
    EXPECT_EQ(trimmed[1].topics[0].points.size(), 2u);
    trimmed = W::boundedMergeInput(input, total - 30);
    EXPECT_EQ(trimmed[1].topics[0].points.size(), 1u);
    EXPECT_EQ(trimmed[1].questions.size(), 1u);
    EXPECT_EQ(trimmed[0], small);

    // One topic of one point and nothing else: nothing more can go, so it stays over budget.
    ChunkNotes single;
    single.topics = {{"Only", {cited(std::string(100, 'z'), {1})}}};
    EXPECT_EQ(W::boundedMergeInput({single}, 10), std::vector<ChunkNotes>{single});
}

struct MergeLog {
    std::vector<std::size_t> groupSizes;
};

W::Settings recordingSettings(const std::shared_ptr<MergeLog>& log) {
    W::Settings settings;
    settings.style = NoteStyle::standard;
    settings.noteLanguage = "English";
    settings.contextTokens = 1; // the smallest budget, 2000 characters
    settings.chunkGenerator = [](const std::string&, const std::vector<NumberedSentence>& sentences, std::stop_token) {
        return notesFor(sentences);
    };
    settings.mergeGenerator = [log](const std::string&, const std::vector<ChunkNotes>& chunks, std::stop_token) {
        log->groupSizes.push_back(chunks.size());
        return W::plainJoin(chunks);
    };
    return settings;
}

ChunkNotes bulky(int n) {
    ChunkNotes notes;
    notes.titleHint = "Part " + std::to_string(n);
    notes.topics = {{"Topic " + std::to_string(n), {cited(std::string(700, 'p'), {n})}}};
    return notes;
}

TEST(MergeTree, SmallLevelsMergeInOneCallAndLargeOnesPairwise) {
    FakeClock clock;
    const RunContext context(clock);
    auto log = std::make_shared<MergeLog>();
    const W writer(recordingSettings(log));

    writer.mergeChunks({notesFor({sentence(1, "a")}), notesFor({sentence(2, "b")}), notesFor({sentence(3, "c")})}, context);
    EXPECT_EQ(log->groupSizes, (std::vector<std::size_t>{3}));

    log->groupSizes.clear();
    const auto merged = writer.mergeChunks({bulky(1), bulky(2), bulky(3), bulky(4)}, context);
    EXPECT_EQ(log->groupSizes, (std::vector<std::size_t>{2, 2, 2}));
    EXPECT_EQ(merged.title, "Part 1");

    log->groupSizes.clear();
    writer.mergeChunks({bulky(1), bulky(2), bulky(3)}, context);
    EXPECT_EQ(log->groupSizes, (std::vector<std::size_t>{2, 2}));

    log->groupSizes.clear();
    writer.mergeChunks({bulky(1)}, context);
    EXPECT_EQ(log->groupSizes, (std::vector<std::size_t>{1}));
}

TEST(MergeTree, AFailedMergeTriesSmallerThenJoinsPlainly) {
    FakeClock clock;
    const RunContext context(clock);
    testing::DiagnosticsCapture diagnostics;
    auto settings = recordingSettings(std::make_shared<MergeLog>());
    int calls = 0;
    settings.mergeGenerator = [&](const std::string&, const std::vector<ChunkNotes>&, std::stop_token) -> MergedNotes {
        ++calls;
        throw LanguageModelError(LanguageModelError::Case::decodingFailure);
    };
    const W writer(settings);
    const auto merged = writer.mergeChunks({bulky(1), bulky(2)}, context);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(merged, W::plainJoin({bulky(1), bulky(2)}));
    EXPECT_EQ(diagnostics.lines(), (std::vector<std::string>{"On-device merge call failed category=decoding next=smaller",
                                                             "On-device merge call failed category=decoding next=plain"}));
}

TEST(PlainJoin, JoinsTopicsByTrimmedCaseFoldedTitle) {
    ChunkNotes first = notesFor({sentence(1, "a")}, "Budget");
    ChunkNotes second = notesFor({sentence(2, "b")}, "  budget ");
    second.actions = {{"Pay", std::nullopt, {2}}};
    second.titleHint = "Second";
    const auto joined = W::plainJoin({first, second});
    EXPECT_EQ(joined.title, "Hint 1");
    ASSERT_EQ(joined.topics.size(), 1u);
    EXPECT_EQ(joined.topics[0].title, "Budget");
    EXPECT_EQ(joined.topics[0].points.size(), 2u);
    EXPECT_EQ(joined.topics[0].points[0].sourceIDs, SentenceIDs{1});
    EXPECT_EQ(joined.actions.size(), 1u);
    EXPECT_EQ(W::plainJoin({}), MergedNotes{});
}

TEST(SkippedRanges, JoinTouchingPartsAndEndAtTheNextSentence) {
    const std::vector<NumberedSentence> sentences = {sentence(1, "a", 0),      sentence(2, "b", 10'000),
                                                     sentence(3, "c", 20'000), sentence(4, "d", 30'000),
                                                     sentence(5, "e", 40'000), sentence(6, "f", 50'000)};
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    const OnDeviceModelFailure timeout(OnDeviceModelFailure::Kind::timeout);
    EXPECT_EQ(W::skippedRanges({{1, 2, timeout}, {3, 4, timeout}}, sentences, 90'000), (Ranges{{0, 40'000}}));
    EXPECT_EQ(W::skippedRanges({{4, 5, timeout}, {1, 2, timeout}}, sentences, 90'000),
              (Ranges{{0, 20'000}, {30'000, 50'000}}));
    EXPECT_EQ(W::skippedRanges({{5, 6, timeout}}, sentences, 90'000), (Ranges{{40'000, 90'000}}));
    EXPECT_EQ(W::skippedRanges({{5, 6, timeout}}, sentences, std::nullopt), (Ranges{{40'000, 50'000}}));
    EXPECT_EQ(W::skippedRanges({{6, 6, timeout}, {6, 6, timeout}}, sentences, std::nullopt), (Ranges{{50'000, 50'000}}));
    EXPECT_TRUE(W::skippedRanges({{40, 41, timeout}}, sentences, 1).empty());
}

} // namespace
} // namespace lumivane
