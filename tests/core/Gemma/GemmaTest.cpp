#include "FakeGemmaEngine.h"

#include "core/Gemma/Gemma.h"

#include <gtest/gtest.h>

namespace lumivane::testing {
namespace {

struct GemmaFixture : ::testing::Test {
    std::shared_ptr<FakeGemmaEngine> engine = std::make_shared<FakeGemmaEngine>();
    Gemma gemma{engine};
    GemmaCancel cancel;
};

TEST_F(GemmaFixture, ChatTurnLayoutTokenizesEachPieceAloneAndSkipsEmptyOnes)
{
    const auto open = engine->tokenize("<|turn>user\n", true, true);
    EXPECT_EQ(gemma.tokens(std::vector<std::string>{}, false), open);

    auto expected = open;
    for (unsigned char c : std::string("headtail")) expected.push_back(c);
    const auto close = engine->tokenize("<turn|>\n<|turn>model\n", false, true);
    expected.insert(expected.end(), close.begin(), close.end());
    EXPECT_EQ(gemma.tokens({"head", "", "tail"}, true), expected);
}

TEST_F(GemmaFixture, FitsCountsTheClosedPromptTheCapAndTheMargin)
{
    const auto prompt = static_cast<std::int64_t>(gemma.tokens("abc", true).size());
    engine->windowTokens = prompt + 100 + 64;
    EXPECT_TRUE(gemma.fits("abc", 100));
    EXPECT_FALSE(gemma.fits("abc", 101));
    engine->failTokenize = GemmaFailureKind::engine;
    EXPECT_FALSE(gemma.fits("abc", 0));
}

TEST_F(GemmaFixture, CapZeroPrimesButGeneratesNothing)
{
    engine->answer("never");
    const auto written = gemma.write("prompt", 0, GemmaSampling::note(), cancel);
    EXPECT_EQ(written.text, "");
    EXPECT_EQ(written.tokens, 0);
    EXPECT_TRUE(written.hitCap);
    ASSERT_EQ(engine->primed.size(), 1u);
    EXPECT_EQ(engine->primed[0], gemma.tokens("prompt", true));
    EXPECT_EQ(engine->samplers, std::vector<GemmaSampling>{GemmaSampling::note()});
}

TEST_F(GemmaFixture, GenerationStopsAtTheEndTheCapOrAFullWindow)
{
    const auto immediate = gemma.write("p", 10, GemmaSampling::greedy(), cancel);
    EXPECT_EQ(immediate.text, "");
    EXPECT_EQ(immediate.tokens, 0);
    EXPECT_FALSE(immediate.hitCap);

    engine->answer("abcdefgh");
    const auto capped = gemma.write("p", 3, GemmaSampling::greedy(), cancel);
    EXPECT_EQ(capped.text, "abc");
    EXPECT_TRUE(capped.hitCap);

    engine->script.clear();
    engine->answer("12345");
    engine->script.emplace_back(GemmaFailureKind::window);
    const auto full = gemma.write("p", 100, GemmaSampling::greedy(), cancel);
    EXPECT_EQ(full.text, "12345");
    EXPECT_EQ(full.tokens, 5);
    EXPECT_TRUE(full.hitCap);
}

TEST_F(GemmaFixture, FailuresOnTheFirstTokenAreThrown)
{
    for (auto kind : {GemmaFailureKind::window, GemmaFailureKind::engine, GemmaFailureKind::cancelled}) {
        engine->script = {kind};
        try {
            gemma.write("p", 10, GemmaSampling::note(), cancel);
            FAIL() << "no failure";
        } catch (const GemmaFailure& failure) {
            EXPECT_EQ(failure.kind(), kind);
        }
    }
}

TEST_F(GemmaFixture, BytesAreDecodedOnceSoSplitCharactersComeOutWhole)
{
    engine->script = {std::string("caf\xC3"), std::string("\xA9 "), std::string("\xFF"), std::string("!")};
    const auto written = gemma.write("p", 10, GemmaSampling::note(), cancel);
    EXPECT_EQ(written.text, "caf\xC3\xA9 \xEF\xBF\xBD!");
    EXPECT_EQ(written.tokens, 4);
}

TEST(GemmaText, InvalidUtf8BecomesReplacementCharacters)
{
    EXPECT_EQ(decodeUtf8Lossy({'a', 0xE2, 0x82, 'b'}), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(decodeUtf8Lossy({0xF0, 0x9F, 0x98, 0x80}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(decodeUtf8Lossy({0xC0, 0x80}), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(decodeUtf8Lossy({0xED, 0xA0, 0x80}), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(GemmaFailureText, DescribesItselfByItsCaseName)
{
    EXPECT_STREQ(GemmaFailure(GemmaFailureKind::cancelled).what(), "cancelled");
    EXPECT_STREQ(GemmaFailure(GemmaFailureKind::memory).what(), "memory");
}

} // namespace
} // namespace lumivane::testing
