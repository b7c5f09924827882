#include "OnDeviceNotesFixtures.h"

#include "core/concurrency/FakeClock.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::notesFor;
using testing::sentence;
using W = OnDeviceNoteWriter;

TEST(ChunkPrompt, NumbersSentencesAndPlacesTypedNotesBesideThem) {
    const std::vector<NumberedSentence> chunk = {sentence(4, "We ship.", 60'000), sentence(5, "Friday.", 90'000, "")};
    EXPECT_EQ(W::chunkPrompt(chunk, {}), "4. [Me] We ship.\n5. [] Friday.");
    EXPECT_EQ(W::chunkPrompt(chunk, {{95'000, "ship it", true}, {1'000, "early", true}, {-5, "odd", true},
                                     {400'000'000, "late", false}}),
              "4. [Me] We ship.\n5. [] Friday.\n\nTyped notes from the note owner:\n"
              "[t=00:01:35, beside sentence 5] ship it\n"
              "[t=00:00:01, beside sentence 4] early\n"
              "[t=00:00:00, beside sentence 4] odd\n"
              "[no time] late");
    EXPECT_EQ(W::chunkPrompt({}, {{360'000'000, "x", true}}), "\n\nTyped notes from the note owner:\n[t=100:00:00] x");
}

TEST(ChunkNotesForTheLiveDrafter, OverflowHalvesDeclineGivesNothingOtherFailuresThrow) {
    FakeClock clock;
    const RunContext context(clock);
    testing::DiagnosticsCapture diagnostics;
    std::vector<std::size_t> sizes;
    std::function<void(const std::vector<NumberedSentence>&)> fail;
    W::Settings settings;
    settings.chunkGenerator = [&](const std::string&, const std::vector<NumberedSentence>& sentences, std::stop_token) {
        sizes.push_back(sentences.size());
        if (fail) fail(sentences);
        return notesFor(sentences);
    };
    const W writer(settings);
    const std::vector<NumberedSentence> chunk = {sentence(1, "a"), sentence(2, "b"), sentence(3, "c")};

    fail = [](const std::vector<NumberedSentence>& s) {
        if (s.size() > 1) throw LanguageModelError(LanguageModelError::Case::contextSizeExceeded);
    };
    const auto notes = writer.generateChunkNotes(chunk, {}, context);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 1, 2, 1, 1}));
    ASSERT_TRUE(notes.has_value());
    EXPECT_EQ(notes->topics.size(), 3u);
    EXPECT_EQ(notes->titleHint, "Hint 1");

    fail = [](const std::vector<NumberedSentence>&) { throw LanguageModelError(LanguageModelError::Case::refusal); };
    EXPECT_FALSE(writer.generateChunkNotes(chunk, {}, context).has_value());
    EXPECT_TRUE(diagnostics.contains("On-device chunk call failed category=refusal next=skip"));

    fail = [](const std::vector<NumberedSentence>&) { throw LanguageModelError(LanguageModelError::Case::concurrentRequests); };
    EXPECT_THROW(writer.generateChunkNotes(chunk, {}, context), LanguageModelError);
    EXPECT_TRUE(diagnostics.contains("On-device chunk call failed category=busy next=fail"));
}

TEST(ChunkNotesJoin, KeepsTheFirstHintEvenWhenEmpty) {
    auto first = notesFor({sentence(1, "a")});
    first.titleHint = "";
    const auto second = notesFor({sentence(2, "b")});
    const auto joined = W::mergeTwo(first, second);
    EXPECT_EQ(joined->titleHint, "");
    EXPECT_EQ(joined->topics.size(), 2u);
    EXPECT_EQ(W::mergeTwo(std::nullopt, second), second);
    EXPECT_FALSE(W::mergeTwo(std::nullopt, std::nullopt).has_value());
}

} // namespace
} // namespace lumivane
