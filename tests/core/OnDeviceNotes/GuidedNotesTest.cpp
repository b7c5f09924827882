#include "OnDeviceNotesFixtures.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using nlohmann::json;
using testing::cited;

GeneratedContent content(const char* text) { return {json::parse(text), std::nullopt}; }

TEST(GuidedNotes, SchemasListPropertiesInFieldOrderAndOnlyOwnerIsOptional) {
    std::vector<std::string> names;
    for (const auto& [name, value] : ChunkNotes::schema()["properties"].items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"topics", "decisions", "actions", "questions", "titleHint"}));
    EXPECT_EQ(Action::schema()["required"], nlohmann::ordered_json({"what", "sourceIDs"}));
    EXPECT_EQ(MergedNotes::schema()["properties"]["title"]["description"],
              ChunkNotes::schema()["properties"]["titleHint"]["description"]);
    EXPECT_EQ(OverviewNotes::schema()["properties"]["heading"]["description"],
              "The one-word heading for this section: Overview, in the note language.");
}

TEST(GuidedNotes, ARepliedChunkReadsStrictlyAndAnOwnerMayBeLeftOut) {
    const auto notes = ChunkNotes::fromGeneratedContent(content(
        R"({"topics":[{"title":"Launch","points":[{"text":"Ship Friday","sourceIDs":[3,1,3],"details":[]}]}],
            "decisions":[{"text":"Kept","sourceIDs":[99],"details":[{"text":"why","sourceIDs":[7]}]}],
            "actions":[{"what":"Email Sam","sourceIDs":[4]}],"questions":[],"titleHint":"Launch plan"})"));
    ASSERT_EQ(notes.actions.size(), 1u);
    EXPECT_FALSE(notes.actions[0].owner.has_value());
    EXPECT_EQ(notes.topics[0].points[0].sourceIDs, (SentenceIDs{3, 1, 3}));
    EXPECT_FALSE(notes.plain().actions[0].owner.has_value());
    EXPECT_EQ(notes.decisions[0].details[0].sourceIDs, SentenceIDs{7});
    EXPECT_EQ(ChunkNotes::fromGeneratedContent(notes.generatedContent()), notes);
    EXPECT_FALSE(notes.actions[0].generatedContent().value.contains("owner"));

    const auto empty = ChunkNotes::fromGeneratedContent(
        content(R"({"topics":[],"decisions":[],"actions":[],"questions":[],"titleHint":""})"));
    EXPECT_EQ(empty.plain(), MeetingNotes{});

    for (const char* broken : {R"({"topics":[],"decisions":[],"actions":[],"titleHint":""})",
                               R"({"topics":[],"decisions":[],"actions":[],"questions":[]})",
                               R"({"topics":[{"title":"T","points":[{"text":"p","details":[]}]}],"decisions":[],
                                   "actions":[],"questions":[],"titleHint":""})",
                               R"({"topics":"none","decisions":[],"actions":[],"questions":[],"titleHint":""})"}) {
        EXPECT_THROW(ChunkNotes::fromGeneratedContent(content(broken)), GeneratedContentParsingError) << broken;
    }
}

TEST(GuidedNotes, PlainFormRoundTripsBothWays) {
    ChunkNotes notes;
    notes.topics = {{"A", {cited("one", {5, 2}, {{"d", {9}}})}}, {"", {}}};
    notes.decisions = {cited("decided", {1})};
    notes.actions = {{"do it", std::string("Ana"), {2}}, {"later", std::nullopt, {}}};
    notes.questions = {cited("why?", {3})};
    notes.titleHint = "Hint";
    EXPECT_EQ(ChunkNotes::fromPlain(notes.plain()), notes);
    const auto plain = notes.plain();
    EXPECT_EQ(ChunkNotes::fromPlain(plain).plain(), plain);
    EXPECT_EQ(plain.title, "Hint");
    const MergedNotes merged{"Title", notes.topics, notes.decisions, notes.actions, notes.questions};
    EXPECT_EQ(merged.plain().title, "Title");
    EXPECT_EQ(MergedNotes::fromChunkNotes(merged.asChunkNotes()), merged);
}

TEST(GuidedNotes, ASnapshotGivesAPartialTwinWithOnlyWhatArrived) {
    const GeneratedContent snapshot{json::parse(R"({"topics":[{"title":"Budget"}]})"), std::string("gen-1")};
    const auto partial = ChunkNotes::PartiallyGenerated::fromGeneratedContent(snapshot);
    EXPECT_EQ(partial.id, "gen-1");
    ASSERT_TRUE(partial.topics.has_value());
    ASSERT_EQ(partial.topics->size(), 1u);
    EXPECT_EQ((*partial.topics)[0].title, "Budget");
    EXPECT_FALSE((*partial.topics)[0].points.has_value());
    EXPECT_FALSE(partial.titleHint.has_value());
    EXPECT_FALSE(partial.actions.has_value());
    EXPECT_THROW(ChunkNotes::PartiallyGenerated::fromGeneratedContent({json::parse(R"({"titleHint":5})"), std::nullopt}),
                 GeneratedContentParsingError);
}

} // namespace
} // namespace lumivane
