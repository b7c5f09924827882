#include "core/Gemma/GemmaChat.h"
#include "core/Gemma/GemmaPlan.h"

#include <gtest/gtest.h>

#include <map>

namespace lumivane::testing {
namespace {

using Parts = std::vector<GemmaPart>;
using Ranges = std::vector<GemmaRange>;

TEST(GemmaPlan, HalvesUntilRangesFit)
{
    const auto atMostThree = [](std::int64_t first, std::int64_t last) { return last - first + 1 <= 3; };
    EXPECT_EQ(GemmaPlan::plan(8, atMostThree), (Parts{{0, 1, true}, {2, 3, true}, {4, 5, true}, {6, 7, true}}));
    EXPECT_EQ(GemmaPlan::plan(7, atMostThree), (Parts{{0, 2, true}, {3, 4, true}, {5, 6, true}}));
    EXPECT_TRUE(GemmaPlan::plan(0, atMostThree).empty());
    EXPECT_EQ(GemmaPlan::plan(1, [](auto, auto) { return false; }), (Parts{{0, 0, false}}));
    int tests = 0;
    EXPECT_EQ(GemmaPlan::plan(40, [&](auto, auto) { return ++tests > 0; }), (Parts{{0, 39, true}}));
    EXPECT_EQ(tests, 1);
}

// A model call that answers from a table of outcomes by range, `answer` otherwise.
struct ScriptedCalls {
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<GemmaOutcome>> outcomes;
    GemmaOutcome operator()(std::int64_t first, std::int64_t last) {
        auto& list = outcomes[{first, last}];
        if (list.empty()) return GemmaOutcome::answer;
        const auto outcome = list.front();
        list.erase(list.begin());
        return outcome;
    }
};

TEST(GemmaPlan, PolicySplitsRetriesAndStops)
{
    struct Case {
        const char* name;
        Parts parts;
        std::map<std::pair<std::int64_t, std::int64_t>, std::vector<GemmaOutcome>> outcomes;
        GemmaPolicyResult expected;
    };
    using O = GemmaOutcome;
    const std::vector<Case> cases = {
        {"window on one segment skips it", {{3, 3, true}}, {{{3, 3}, {O::window}}}, {{{3, 3}}, {}, {{3, 3}}, false}},
        {"empty on one segment retries once",
         {{3, 3, true}},
         {{{3, 3}, {O::empty, O::empty}}},
         {{{3, 3}, {3, 3}}, {}, {{3, 3}}, false}},
        {"empty splits once into retried halves",
         {{0, 9, true}},
         {{{0, 9}, {O::empty}}, {{0, 4}, {O::empty}}},
         {{{0, 9}, {0, 4}, {5, 9}}, {{5, 9}}, {{0, 4}}, false}},
        {"window splits with the same flag",
         {{0, 3, true}},
         {{{0, 3}, {O::window}}, {{0, 1}, {O::window}}},
         {{{0, 3}, {0, 1}, {0, 0}, {1, 1}, {2, 3}}, {{0, 0}, {1, 1}, {2, 3}}, {}, false}},
        {"an answer between engine failures keeps going",
         {{0, 0, true}, {1, 1, true}, {2, 2, true}},
         {{{0, 0}, {O::engine}}, {{1, 1}, {O::engine}}},
         {{{0, 0}, {0, 0}, {1, 1}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}, {2, 2}}, {}, false}},
        {"two engine failures in a row stop the run",
         {{0, 0, true}, {1, 1, true}, {2, 2, false}, {3, 3, true}},
         {{{0, 0}, {O::engine, O::engine}}},
         {{{0, 0}, {0, 0}}, {}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, true}},
    };
    for (const auto& c : cases) {
        ScriptedCalls calls{c.outcomes};
        EXPECT_EQ(GemmaPlan::runPolicy(c.parts, std::ref(calls)), c.expected) << c.name;
    }
}

TEST(GemmaPlan, ACancelledCallEndsTheRun)
{
    ScriptedCalls calls{{{{1, 1}, {GemmaOutcome::cancelled}}}};
    EXPECT_THROW(GemmaPlan::runPolicy({{0, 0, true}, {1, 1, true}}, std::ref(calls)), GemmaCancelled);
}

TEST(GemmaPlan, JoinsPartsWithCommonSectionsLast)
{
    using S = GemmaPlan::Section;
    const std::vector<std::vector<S>> parts = {
        {{"Topic A", {"- a"}}, {" Decisions ", {"- d1"}}, {"Empty", {}}},
        {{"Topic B", {"- b"}}, {"decisions\n", {"- d2"}}},
    };
    EXPECT_EQ(GemmaPlan::joinParts(parts), "## Topic A\n\n- a\n\n## Topic B\n\n- b\n\n## Decisions\n\n- d1\n- d2");
    EXPECT_EQ(GemmaPlan::joinParts({{{"Only", {"- x", "- y"}}, {"Next", {"- z"}}}}),
              "## Only\n\n- x\n- y\n\n## Next\n\n- z");
    EXPECT_EQ(GemmaPlan::joinParts({}), "");
    EXPECT_EQ(GemmaPlan::joinParts({{{"A", {"- a"}}}, {}}), "## A\n\n- a");
}

TEST(GemmaPlan, ListsTheStretchesNotSummarized)
{
    EXPECT_EQ(GemmaPlan::notSummarized({0, 754000, 1500000}, {{1, 1}}, 1600000),
              "## Not summarized\n\n- 00:12:34 to 00:25:00 could not be summarized. It is all in the transcript. "
              "`00:12:34`");
    const std::vector<std::int64_t> starts = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
    EXPECT_EQ(GemmaPlan::notSummarized(starts, {{7, 9}, {5, 6}}, std::nullopt),
              "## Not summarized\n\n- 00:00:05 to 00:00:10 could not be summarized. It is all in the transcript. "
              "`00:00:05`");
    EXPECT_EQ(GemmaPlan::notSummarized({0, 90000000}, {{1, 1}}, std::nullopt),
              "## Not summarized\n\n- 25:00:00 to 25:00:00 could not be summarized. It is all in the transcript. "
              "`25:00:00`");
    EXPECT_EQ(GemmaPlan::notSummarized({0}, {{4, 5}}, 100), "");
}

TEST(GemmaPlan, FooterFollowsOneBlankLine)
{
    EXPECT_EQ(GemmaPlan::withFooter("Note\n\n\n  ", "Footer"), "Note\n\nFooter");
    EXPECT_EQ(GemmaPlan::withFooter(" \n", "Footer"), "Footer");
}

TEST(GemmaChat, WrapsTurnsAndCleansThoughtBlocks)
{
    EXPECT_EQ(GemmaChat::wrap("Hi"), "<|turn>user\nHi<turn|>\n<|turn>model\n");
    EXPECT_EQ(GemmaChat::clean("<|channel>thought\nplanning<channel|>\n## Note\n"), "## Note");
    EXPECT_EQ(GemmaChat::clean("A <think>x</think>B<think>y</think>"), "A B");
    EXPECT_EQ(GemmaChat::clean("  A <think>open only \n"), "A <think>open only");
    EXPECT_EQ(GemmaChat::clean("<|channel>thought never closed"), "<|channel>thought never closed");
}

} // namespace
} // namespace lumivane::testing
