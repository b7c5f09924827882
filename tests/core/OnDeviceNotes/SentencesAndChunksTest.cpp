#include "OnDeviceNotesFixtures.h"

#include "core/OnDeviceNotes/TranscriptSentenceSplitter.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::sentence;
using W = OnDeviceNoteWriter;

TEST(TranscriptSentenceSplitter, CutsAtTerminatorsButKeepsDecimalsWhole) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"It costs 3.5 dollars. Really?", {"It costs 3.5 dollars.", " Really?"}},
        {"Version 2.0 ships.", {"Version 2.0 ships."}},
        {"See e.g. the list", {"See e.", "g.", " the list"}},
        {".5 percent", {".", "5 percent"}},
        {"Total 10.", {"Total 10."}},
        {"Wait... what", {"Wait.", ".", ".", " what"}},
        {"Hm… so 1.000 people", {"Hm… so 1.000 people"}},
        {"Go!Now", {"Go!", "Now"}},
        {"   ", {}},
    };
    for (const auto& [text, pieces] : cases) {
        EXPECT_EQ(TranscriptSentenceSplitter::splitOnTerminalPunctuation(text), pieces) << text;
    }
}

TEST(TranscriptSentenceSplitter, NumbersSentencesAcrossSegmentsAndSkipsBlankOnes) {
    const std::vector<TranscriptSegment> segments = {
        {1000, 2000, AudioChannel::microphone, "Me", "Hello there"},
        {3000, 4000, AudioChannel::system, "Them", "   "},
        {5000, 6000, AudioChannel::system, "", "Fine. Thanks!"},
    };
    const auto sentences = TranscriptSentenceSplitter::split(segments);
    const std::vector<NumberedSentence> expected = {
        {1, 1000, "Me", "Hello there"}, {2, 5000, "", "Fine."}, {3, 5000, "", "Thanks!"}};
    EXPECT_EQ(sentences, expected);
    EXPECT_TRUE(TranscriptSentenceSplitter::split({}).empty());
}

TEST(OnDeviceNoteWriterSizing, ChunkBudgetFollowsTheWindow) {
    const std::string instructions(2600, 'x');
    EXPECT_EQ(W::chunkCharacters(4096, instructions, "ignored"), 2520);
    EXPECT_EQ(W::chunkCharacters(8192, instructions, "ignored"), 9000);
    EXPECT_EQ(W::chunkCharacters(1500, instructions, "ignored"), 2000);
    EXPECT_EQ(W::chunkCharacters(std::nullopt, "ignored", std::string(800, 'c')), 5200);
    EXPECT_EQ(W::chunkCharacters(std::nullopt, "ignored", std::string(3500, 'c')), 3000);
    EXPECT_EQ(W::chunkCharacters(0, "ignored", std::string(800, 'c')), 5200);
    EXPECT_EQ(W::chunkCharacters(-5, "ignored", std::string(800, 'c')), 5200);
    // Characters, not bytes: 800 two-byte letters count as 800.
    std::string umlauts;
    for (int i = 0; i < 800; ++i) umlauts += "ü";
    EXPECT_EQ(W::chunkCharacters(std::nullopt, "", umlauts), 5200);
}

TEST(OnDeviceNoteWriterSizing, ChunksNeverCutASentence) {
    std::vector<NumberedSentence> sentences;
    const int lengths[] = {4, 6, 1, 25, 3};
    for (int i = 0; i < 5; ++i) sentences.push_back(sentence(i + 1, std::string(static_cast<std::size_t>(lengths[i]), 'a')));
    const auto chunks = W::chunk(sentences, 10);
    std::vector<std::vector<std::int64_t>> ids;
    for (const auto& chunk : chunks) {
        ids.emplace_back();
        for (const auto& s : chunk) ids.back().push_back(s.id);
    }
    EXPECT_EQ(ids, (std::vector<std::vector<std::int64_t>>{{1, 2}, {3}, {4}, {5}}));
    EXPECT_TRUE(W::chunk({}, 10).empty());
}

} // namespace
} // namespace lumivane
