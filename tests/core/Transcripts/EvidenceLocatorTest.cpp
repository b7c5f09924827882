#include "core/Transcripts/EvidenceLocator.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {
namespace {

TranscriptSegment line(std::int64_t start, std::int64_t end, std::string speaker, std::string text) {
    return TranscriptSegment::make(start, end, AudioChannel::microphone, std::move(speaker), std::move(text));
}

EvidenceExcerpt excerpt(std::string quote, std::optional<std::string> lead, std::optional<std::string> trail,
                        std::string speaker, std::int64_t start) {
    return {std::move(quote), std::move(lead), std::move(trail), std::move(speaker), start};
}

const std::string welcome = "Welcome everyone to the planning call";
const std::string budget = "The budget for marketing is tight";
const std::string launch = "We could move the launch to March";
const std::string lunch = "Lunch orders are in";

// Out of order on purpose: the locator reads them by start time.
const std::vector<TranscriptSegment> call = {
    line(9500, 12000, "Ana", launch),
    line(0, 4000, "Ana", welcome),
    line(45000, 50000, "Cy", lunch),
    line(5000, 9000, "Ben", budget),
};

TEST(EvidenceLocator, FindsThePassageBehindAMoment) {
    struct Case {
        const char* name;
        double seconds;
        std::optional<std::string> text; // none: the time-only form
        std::vector<TranscriptSegment> segments;
        std::optional<EvidenceExcerpt> expected;
    };
    const Case cases[] = {
        {"inside a line, both neighbours close", 6.0, std::nullopt, call,
         excerpt(budget, welcome, launch, "Ben", 5000)},
        {"a pause gives the line that started last", 4.5, std::nullopt, call,
         excerpt(welcome, std::nullopt, budget, "Ana", 0)},
        {"before every line gives the first", -1.0, std::nullopt, call,
         excerpt(welcome, std::nullopt, budget, "Ana", 0)},
        {"a neighbour 33 s away is not shown", 47.0, std::nullopt, call,
         excerpt(lunch, std::nullopt, std::nullopt, "Cy", 45000)},
        {"a neighbour exactly 30 s away is shown",
         0.5,
         std::nullopt,
         {line(0, 1000, "A", "one"), line(31000, 32000, "B", "two")},
         excerpt("one", std::nullopt, "two", "A", 0)},
        {"a neighbour 30.001 s away is not",
         0.5,
         std::nullopt,
         {line(0, 1000, "A", "one"), line(31001, 32000, "B", "two")},
         excerpt("one", std::nullopt, std::nullopt, "A", 0)},
        {"overlapping lines are always neighbours",
         2.5,
         std::nullopt,
         {line(0, 3000, "A", "one"), line(2000, 5000, "B", "two")},
         excerpt("one", std::nullopt, "two", "A", 0)},
        {"a half millisecond rounds away from zero",
         0.0625,
         std::nullopt,
         {line(0, 63, "A", "one"), line(63, 200, "B", "two")},
         excerpt("two", "one", std::nullopt, "B", 63)},
        {"an empty line at the moment gives nothing",
         0.5,
         std::nullopt,
         {line(0, 1000, "A", ""), line(1000, 2000, "B", "two")},
         std::nullopt},
        {"no lines give nothing", 1.0, std::nullopt, {}, std::nullopt},
        {"no lines give nothing when matching", 1.0, std::string("marketing"), {}, std::nullopt},

        {"only short words: the line at the moment", 1.0, std::string("we are in the big one"), call,
         excerpt(welcome, std::nullopt, budget, "Ana", 0)},
        {"the best passage with its own neighbours", 1.0, std::string("Marketing budget"), call,
         excerpt(budget, welcome, launch, "Ben", 5000)},
        {"case and hyphens do not hide a word", 47.0, std::string("LAUNCH-March!"), call,
         excerpt(launch, budget, std::nullopt, "Ana", 9500)},
        {"two lines together beat either alone", 0.0, std::string("welcome budget"), call,
         excerpt(welcome + " " + budget, std::nullopt, launch, "Ana", 0)},
        {"a weak match falls back to the moment", 47.0, std::string("budget alpha bravo gamma delta epsilon"),
         call, excerpt(lunch, std::nullopt, std::nullopt, "Cy", 45000)},
        {"an apostrophe splits a word", 1.0, std::string("orders'lunch"), call,
         excerpt(lunch, std::nullopt, std::nullopt, "Cy", 45000)},
    };
    for (const auto& c : cases) {
        const auto found = c.text ? EvidenceLocator::excerpt(c.seconds, *c.text, c.segments, 30000)
                                  : EvidenceLocator::excerpt(c.seconds, c.segments, 30000);
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST(EvidenceLocator, LooksNoFurtherThanFourLinesFromTheMoment) {
    std::vector<TranscriptSegment> lines;
    for (int i = 0; i < 12; ++i)
        lines.push_back(
            line(i * 1000, i * 1000 + 900, "A", i == 11 ? "quarterly forecast" : "filler words here"));
    // Line 11 is five lines past the moment's line 6: out of reach, so the moment's own line stands.
    EXPECT_EQ(EvidenceLocator::excerpt(6.5, "quarterly forecast", lines, 30000)->startMilliseconds, 6000);
    EXPECT_EQ(EvidenceLocator::excerpt(7.5, "quarterly forecast", lines, 30000)->startMilliseconds, 11000);
}

} // namespace
} // namespace lumivane
