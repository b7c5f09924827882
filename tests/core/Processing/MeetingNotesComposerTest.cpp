#include "core/Processing/MeetingNotesComposer.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

namespace C = MeetingNotesComposer;

// Sentence n starts at n × 10 s, except sentence 1 at 5 s and sentence 2 at 65 s.
std::vector<NumberedSentence> sentences(int count) {
    std::vector<NumberedSentence> list;
    for (int id = 1; id <= count; ++id) {
        const std::int64_t start = id == 1 ? 5'000 : id == 2 ? 65'000 : id * 10'000;
        list.push_back(NumberedSentence{id, start, "Me", "Sentence " + std::to_string(id) + "."});
    }
    return list;
}

MeetingNotesPoint point(std::string text, std::vector<std::int64_t> ids,
                        std::vector<MeetingNotesDetail> details = {}) {
    return MeetingNotesPoint{std::move(text), std::move(ids), std::move(details)};
}

MeetingNotesTopic topic(std::string title, int points) {
    MeetingNotesTopic t{std::move(title), {}};
    for (int i = 0; i < points; ++i)
        t.points.push_back(point(t.title + " point " + std::to_string(i + 1), {3}));
    return t;
}

TEST(MeetingNotesComposer, WritesEverySectionWithTheEarliestCitedTime) {
    MeetingNotes notes;
    notes.title = "Not written";
    notes.topics = {
        MeetingNotesTopic{"Launch",
                          {point("Launch moves a week", {4, 3}, {{"Vendor late", {5}}, {"QA short", {99}}}),
                           point("Budget holds", {42})}},
        MeetingNotesTopic{"Hiring", {point("Nothing known", {77})}}};
    notes.decisions = {point("Ship on the 12th", {2, 1})};
    notes.actions = {MeetingNotesAction{"Send the checklist", std::string(" (Design team) "), {19}},
                     MeetingNotesAction{"Book the room", std::nullopt, {}}};
    notes.questions = {point("Who signs off?", {6})};

    const auto composed = C::composeWithDroppedCount(notes, sentences(20), false);
    EXPECT_EQ(composed.markdown, "## Launch\n\n"
                                 "- Launch moves a week `00:00:30`\n"
                                 "    - Vendor late `00:00:50`\n\n"
                                 "## Decisions\n\n"
                                 "- Ship on the 12th `00:00:05`\n\n"
                                 "## Next steps\n\n"
                                 "- [ ] Send the checklist (Design team) `00:03:10`\n\n"
                                 "## Open questions\n\n"
                                 "- Who signs off? `00:01:00`");
    // The "QA short" detail, "Budget holds", the whole Hiring topic's one point and the uncited action.
    EXPECT_EQ(composed.droppedUnresolved, 4);
    EXPECT_EQ(C::compose(notes, sentences(20), false), composed.markdown);
}

TEST(MeetingNotesComposer, AnUnresolvedPointTakesItsDetailsAlongAndCountsOnce) {
    MeetingNotes notes;
    notes.topics = {MeetingNotesTopic{
        "Plan", {point("Unknown source", {99}, {{"a", {3}}, {"b", {4}}}), point("Kept", {3})}}};
    const auto composed = C::composeWithDroppedCount(notes, sentences(5), true);
    EXPECT_EQ(composed.markdown, "## Plan\n\n- Kept `00:00:30`");
    EXPECT_EQ(composed.droppedUnresolved, 1);
}

TEST(MeetingNotesComposer, ThinTopicsFoldIntoOneDiscussionUnlessTopicsAreKept) {
    struct Case {
        std::vector<int> pointsPerTopic;
        bool keepingTopics;
        bool folded;
    };
    const Case cases[] = {
        {{1, 1, 1}, false, true},     // 1 point per topic
        {{3, 1, 1, 1}, false, false}, // exactly 1.5
        {{3, 1, 1}, false, false},    // about 1.67
        {{1, 1}, false, false},       // fewer than three topics
        {{1, 1, 1}, true, false},
    };
    for (const auto& c : cases) {
        MeetingNotes notes;
        for (std::size_t i = 0; i < c.pointsPerTopic.size(); ++i)
            notes.topics.push_back(topic("Topic " + std::to_string(i + 1), c.pointsPerTopic[i]));
        const auto markdown = C::compose(notes, sentences(3), c.keepingTopics);
        const bool hasDiscussion =
            markdown.starts_with("## Discussion\n\n- Topic 1 point 1 `00:00:30`\n- Topic 2 point 1");
        EXPECT_EQ(hasDiscussion, c.folded) << markdown;
        EXPECT_EQ(markdown.find("## Topic 1") != std::string::npos, !c.folded) << markdown;
    }
}

TEST(MeetingNotesComposer, OnlyNextStepsGiveOnlyThatSection) {
    MeetingNotes notes;
    notes.actions = {MeetingNotesAction{"Call the bank", std::string("Ana"), {3}},
                     MeetingNotesAction{"File the form", std::string("n/a"), {2}}};
    EXPECT_EQ(
        C::compose(notes, sentences(3), false),
        "## Next steps\n\n- [ ] Call the bank (Ana) `00:00:30`\n- [ ] File the form (No owner) `00:01:05`");
}

TEST(MeetingNotesComposer, NothingResolvableGivesTheEmptyResult) {
    MeetingNotes unresolved;
    unresolved.topics = {MeetingNotesTopic{"Plan", {point("x", {99})}}};
    unresolved.decisions = {point("y", {})};
    const auto composed = C::composeWithDroppedCount(unresolved, sentences(25), false);
    EXPECT_EQ(composed.markdown, C::emptyResult);
    EXPECT_EQ(composed.droppedUnresolved, 2);
    EXPECT_EQ(C::emptyResult.size(), 83u);
    EXPECT_EQ(C::compose(MeetingNotes{}, {}, true), C::emptyResult);

    EXPECT_TRUE(C::shouldRejectEmptyResult(composed.markdown, 25));
    EXPECT_TRUE(C::shouldRejectEmptyResult(composed.markdown, 20));
    EXPECT_FALSE(C::shouldRejectEmptyResult(composed.markdown, 19));
    EXPECT_FALSE(C::shouldRejectEmptyResult(std::string(C::emptyResult) + "\n", 25));
}

TEST(MeetingNotesComposer, TimesAreNeverNegativeAndHoursDoNotWrap) {
    MeetingNotes notes;
    notes.decisions = {point("Early", {1}), point("Late", {2})};
    const std::vector<NumberedSentence> list = {{1, -400, "Me", "a"}, {2, 360'000'000, "Me", "b"}};
    EXPECT_EQ(C::compose(notes, list, false), "## Decisions\n\n- Early `00:00:00`\n- Late `100:00:00`");
}

TEST(MeetingNotesComposer, OwnerTag) {
    struct Case {
        std::optional<std::string> owner;
        std::string tag;
    };
    const Case cases[] = {
        {std::nullopt, "No owner"},
        {"", "No owner"},
        {" \t ", "No owner"},
        {"NONE", "No owner"},
        {"(n/A)", "No owner"},
        {" ( Unknown ) ", "No owner"},
        {"no one", "No owner"},
        {"()", "No owner"},
        {"(", "("},
        {"  ( Platform team )  ", "Platform team"},
        {"((Ana))", "(Ana)"},
        {"Nobody.", "Nobody."},
        {"Ana Lopez", "Ana Lopez"},
        {"\nAna", "\nAna"}, // only spaces and tabs are trimmed
    };
    for (const auto& c : cases)
        EXPECT_EQ(C::ownerTag(c.owner), c.tag) << c.owner.value_or("<absent>");
    EXPECT_EQ(C::noOwnerWords().size(), 8u);
}

} // namespace
} // namespace lumivane
