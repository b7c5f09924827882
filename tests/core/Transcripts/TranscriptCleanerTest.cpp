#include "core/Transcripts/TranscriptCleaner.h"

#include "core/Transcripts/TranscriptPlainText.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TranscriptSegment line(std::int64_t start, std::int64_t end, std::string text, std::string speaker = "Ana",
                       AudioChannel channel = AudioChannel::system) {
    return TranscriptSegment{start, end, channel, std::move(speaker), std::move(text)};
}

TEST(TranscriptCleanerTest, CleanedTextGetsCapitalsAndAFinalStop) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"um so, like, we went to the the store", "So, we went to the store."},
        {"prices rose vs. last year. then they fell", "Prices rose vs. last year. Then they fell."},
        {"we left at 5 p.m. then we ate", "We left at 5 p.m. then we ate."},
        {"is it done? yes! and then\u2026 we left", "Is it done? Yes! And then\u2026 We left."},
        {"iPhone and eBay sell well", "iPhone and eBay sell well."},
        {"yes i'm sure i've said i will", "Yes I'm sure I've said I will."},
        {"so i\u2019m here", "So i\u2019m here."},
        {"i\u2019m here", "I\u2019m here."},
        {"we saw it (see above)", "We saw it (see above.)"},
        {"and then,", "And then."},
        {"she said \u201Cgo\u201D", "She said \u201Cgo.\u201D"},
        {"um uh", ""},
    };
    for (const auto& [raw, cleaned] : cases)
        EXPECT_EQ(TranscriptCleaner::cleanedText(raw), cleaned) << raw;
}

TEST(TranscriptCleanerTest, EndsSentenceLooksPastClosingQuotesAndBrackets) {
    EXPECT_TRUE(TranscriptCleaner::endsSentence("Done.\u201D) "));
    EXPECT_TRUE(TranscriptCleaner::endsSentence("Really?'"));
    EXPECT_FALSE(TranscriptCleaner::endsSentence("and then,"));
    EXPECT_FALSE(TranscriptCleaner::endsSentence(" )\" "));
}

TEST(TranscriptCleanerTest, ParagraphsFollowSpeakerChannelAndPauses) {
    const std::vector<TranscriptSegment> segments{
        line(0, 1000, "hello there"),
        line(2000, 3000, "[BLANK_AUDIO]"),   // no speech: in no paragraph, moves no time
        line(8999, 11500, "still me"),       // 7999 ms after the latest time seen (3000 is not seen)
        line(19500, 20000, "after a pause"), // 8000 ms after 11500
        line(20500, 21000, "hi", "Ana", AudioChannel::microphone),
        line(21500, 22000, "ok", "Ben", AudioChannel::microphone),
    };
    const auto paragraphs = TranscriptCleaner::rawParagraphs(segments);
    ASSERT_EQ(paragraphs.size(), 4u);
    EXPECT_EQ(paragraphs[0].rawText, "hello there still me");
    EXPECT_EQ(paragraphs[0].segmentIndices, (std::vector<std::int64_t>{0, 2}));
    EXPECT_EQ(paragraphs[1].rawText, "after a pause");
    EXPECT_EQ(paragraphs[2].channel, AudioChannel::microphone);
    EXPECT_EQ(paragraphs[3].speaker, "Ben");
    EXPECT_TRUE(TranscriptCleaner::rawParagraphs({line(0, 0, "  "), line(5, 9, "(applause)")}).empty());
}

TEST(TranscriptCleanerTest, LongParagraphsCloseOnlyAtASentenceEnd) {
    const std::string hundred(99, 'a');
    std::vector<TranscriptSegment> plain;
    std::vector<TranscriptSegment> punctuated;
    for (int i = 0; i < 30; ++i) {
        plain.push_back(line(i * 1000, i * 1000 + 500, hundred));
        punctuated.push_back(line(i * 1000, i * 1000 + 500, hundred + "."));
    }
    EXPECT_EQ(TranscriptCleaner::rawParagraphs(plain).size(), 1u);
    const auto cut = TranscriptCleaner::rawParagraphs(punctuated);
    ASSERT_GT(cut.size(), 1u);
    // Twelve pieces of 100 characters and their spaces make 1211; the twelfth would pass 1200.
    EXPECT_EQ(cut[0].segmentIndices.size(), 11u);
}

TEST(TranscriptCleanerTest, CleanKeepsRawWordsWhenTheCheckFailsAndDropsEmptyParagraphs) {
    const auto result = TranscriptCleaner::clean({
        line(0, 1000, "um uh"),
        line(1000, 2000, "so we, uh, went to the the store", "Ben"),
        line(3000, 4000, "we met at 3", "Ana"),
        // Capitalising "ß" gives "SS", which changes the word: the raw wording stays.
        line(5000, 6000, "ßtraße ist gut", "Ben"),
    });
    EXPECT_EQ(result.fellBack, 1);
    ASSERT_EQ(result.paragraphs.size(), 3u);
    EXPECT_EQ(result.paragraphs[2].text, "ßtraße ist gut");
    EXPECT_EQ(result.paragraphs[0], CleanParagraph("Ben", 1000, "So we went to the store.", {1}));
    EXPECT_EQ(result.paragraphs[1].text, "We met at 3.");
    EXPECT_FALSE(result.paragraphs[1].polished.has_value());
    EXPECT_TRUE(TranscriptCleaner::clean({}).paragraphs.empty());
}

TEST(TranscriptPlainTextTest, LinesCarryTheirStartAndSkipEmptyText) {
    EXPECT_EQ(TranscriptPlainText::format({line(3725000, 0, "hello", "Speaker"), line(4000000, 0, ""),
                                           line(-500, 0, " ", "Ben"), line(360000000, 0, "late")}),
              "[01:02:05] Speaker: hello\n[00:00:00] Ben:  \n[100:00:00] Ana: late");
}

} // namespace
} // namespace lumivane
