#include "core/Processing/MeetingTitle.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(MeetingTitle, PlaceholderAndRewriteTests) {
    for (const char* t : {"  Untitled  ", "MEETING", "meeting \u00b7 Design review", "", "untitled meeting"})
        EXPECT_TRUE(MeetingTitle::isAutomatic(t)) << t;
    for (const char* t : {"Meeting notes", "Untitled plan"}) EXPECT_FALSE(MeetingTitle::isAutomatic(t)) << t;
    for (const char* t : {"Meeting \u00b7 12", "untitled", " "}) EXPECT_TRUE(MeetingTitle::isRewriteable(t)) << t;
    for (const char* t : {"Untitled meeting", "Meeting \u00b7 Q3 plan", "Meeting"})
        EXPECT_FALSE(MeetingTitle::isRewriteable(t)) << t;
    EXPECT_TRUE(MeetingTitle::isMarkTitle("[t=03:10] **Marked moments:**"));
    EXPECT_TRUE(MeetingTitle::isMarkTitle("  Moments   you marked. "));
    EXPECT_FALSE(MeetingTitle::isMarkTitle("Marked moment review"));
}

TEST(MeetingTitle, UsableTitles) {
    for (const char* t : {"2024-05-01 Standup", "Monday, 10:30", "March 3", "12:30", "!!!", "Moments you marked", "Untitled"})
        EXPECT_EQ(MeetingTitle::usable(std::string(t)), std::nullopt) << t;
    EXPECT_EQ(MeetingTitle::usable(std::string(141, 'a')), std::nullopt);
    EXPECT_EQ(MeetingTitle::usable(std::string(140, 'a')), std::string(140, 'a'));
    EXPECT_EQ(MeetingTitle::usable(std::string("  Monday   standup ")), "Monday standup");
    EXPECT_EQ(MeetingTitle::usable(std::string("\"Roadmap\"")), "Roadmap");
    EXPECT_EQ(MeetingTitle::usable(std::string("**Roadmap**")), "Roadmap");
    EXPECT_EQ(MeetingTitle::usable(std::nullopt), std::nullopt);
}

TEST(MeetingTitle, ApplyingKeepsRealTitles) {
    EXPECT_EQ(MeetingTitle::applying(std::string("Budget review"), "Team sync"), "Team sync");
    EXPECT_EQ(MeetingTitle::applying(std::string("Budget review"), "Untitled"), "Budget review");
    EXPECT_EQ(MeetingTitle::applying(std::string("Friday"), "Untitled"), "Untitled");
    EXPECT_EQ(MeetingTitle::applyingRewrite(std::string("Budget review"), "Untitled meeting"), "Untitled meeting");
    EXPECT_EQ(MeetingTitle::applyingRewrite(std::string("Budget review"), "Meeting \u00b7 3"), "Budget review");
}

TEST(MeetingTitle, HeuristicTitles) {
    EXPECT_EQ(MeetingTitle::heuristic("so yeah we will do that"), "Brief recorded conversation");
    EXPECT_EQ(MeetingTitle::heuristic(" \n "), std::nullopt);
    // Phrases break at stop words and after four words, not at punctuation; the best-scoring phrase
    // shares "budget plan" with another, so the second choice is the next phrase without those words.
    EXPECT_EQ(MeetingTitle::heuristic("the budget plan for Q3. the budget plan again. hiring freeze"),
              "Budget plan again hiring: Q3");
    // Equal scores: the phrase that comes first wins.
    EXPECT_EQ(MeetingTitle::heuristic("alpha beta and gamma delta"), "Alpha beta: gamma delta");
    EXPECT_EQ(MeetingTitle::heuristic("monday"), "Brief recorded conversation");
}

} // namespace
} // namespace lumivane

#include "core/concurrency/Cancellation.h"

namespace lumivane {
namespace {

struct Outcomes {
    std::vector<MeetingTitle::DiagnosticOutcome> seen;
    Outcomes() {
        MeetingTitle::setDiagnostics([this](const MeetingTitle::DiagnosticOutcome& o) { seen.push_back(o); });
    }
    ~Outcomes() { MeetingTitle::setDiagnostics({}); }
};

TranscriptDocument speech(const std::string& text) {
    return TranscriptDocument(Uuid::random(), {TranscriptSegment::make(0, 1, AudioChannel::microphone, std::nullopt, text)});
}

TEST(MeetingTitle, ResolveTakesAUsableWriterTitleOrAsksTheGenerator) {
    using Kind = MeetingTitle::DiagnosticOutcome::Kind;
    Outcomes outcomes;
    std::string asked;
    const TitleGenerator generator = [&](const std::string& text, const std::optional<std::string>&, std::stop_token) {
        asked = text;
        return std::optional<std::string>("Hiring plan");
    };
    EXPECT_EQ(MeetingTitle::resolve(std::string("Budget"), speech("[music]"), std::nullopt, generator), std::nullopt);
    EXPECT_EQ(MeetingTitle::resolve(std::string("Budget"), speech("words"), std::nullopt, generator), "Budget");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(MeetingTitle::resolve(std::string("Untitled"), speech(std::string(5000, 'w')), std::nullopt, generator),
              "Hiring plan");
    EXPECT_EQ(asked.size(), 3000u);
    EXPECT_EQ(outcomes.seen, (std::vector<MeetingTitle::DiagnosticOutcome>{{Kind::noTitle, {}}, {Kind::modelTitle, {}},
                                                                            {Kind::modelTitle, {}}}));
}

TEST(MeetingTitle, ResolveAbsorbsModelFailuresButNotCancellation) {
    using Kind = MeetingTitle::DiagnosticOutcome::Kind;
    Outcomes outcomes;
    const TitleGenerator failing = [](const std::string&, const std::optional<std::string>&, std::stop_token) -> std::optional<std::string> {
        throw std::runtime_error("model busy");
    };
    EXPECT_EQ(MeetingTitle::resolve(std::nullopt, speech("words"), std::nullopt, failing, {},
                                    [](std::exception_ptr) { return std::string("busy"); }),
              std::nullopt);
    const TitleGenerator cancelled = [](const std::string&, const std::optional<std::string>&, std::stop_token) -> std::optional<std::string> {
        throw CancellationError();
    };
    EXPECT_THROW(MeetingTitle::resolve(std::nullopt, speech("words"), std::nullopt, cancelled), CancellationError);
    EXPECT_EQ(outcomes.seen, (std::vector<MeetingTitle::DiagnosticOutcome>{{Kind::failed, "busy"}, {Kind::failed, "cancelled"}}));
}

} // namespace
} // namespace lumivane
