#include "core/Processing/MeetingNotes.h"
#include "core/Processing/MeetingNotesCleaner.h"
#include "core/json/JSONReading.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

namespace C = MeetingNotesCleaner;

MeetingNotesPoint point(const std::string& text, std::vector<std::int64_t> ids = {1}, std::vector<MeetingNotesDetail> details = {}) {
    return {text, std::move(ids), std::move(details)};
}

TEST(MeetingNotes, JSONRoundTripAndStrictDecoding) {
    MeetingNotes notes{"Launch plan", {{"Timeline", {point("Launch moves", {3, 4}, {{"Q3", {4}}})}}}, {point("Ship it")},
                       {{"Send deck", std::nullopt, {5}}, {"Book rooms", std::string("Ana"), {6}}}, {}};
    const auto json = notes.toJSON();
    EXPECT_FALSE(json["actions"][0].contains("owner"));
    EXPECT_EQ(MeetingNotes::fromJSON(json), notes);

    auto lenient = json;
    lenient["actions"][0]["owner"] = nullptr;
    lenient["topics"][0]["points"][0].erase("details");
    lenient["decisions"][0]["details"] = nullptr;
    lenient["extra"] = 1;
    const auto decoded = MeetingNotes::fromJSON(lenient);
    EXPECT_EQ(decoded.actions[0].owner, std::nullopt);
    EXPECT_TRUE(decoded.topics[0].points[0].details.empty());

    for (const auto& broken : {[&] { auto j = json; j.erase("questions"); return j; }(),
                               [&] { auto j = json; j["decisions"][0]["sourceIDs"] = {"7"}; return j; }(),
                               [&] { auto j = json; j["decisions"][0].erase("sourceIDs"); return j; }(),
                               [&] { auto j = json; j["topics"] = nlohmann::json::object(); return j; }()})
        EXPECT_THROW(MeetingNotes::fromJSON(broken), JSONDecodingError) << broken.dump();
}

TEST(MeetingNotes, SchemaShape) {
    const auto schema = nlohmann::json::parse(MeetingNotesComposer::jsonSchema().dump());
    EXPECT_EQ(schema["required"], nlohmann::json::array({"title", "topics", "decisions", "actions", "questions"}));
    EXPECT_EQ(schema["additionalProperties"], false);
    const auto& point = schema["properties"]["decisions"]["items"];
    EXPECT_EQ(schema["properties"]["topics"]["items"]["properties"]["points"]["items"], point);
    EXPECT_EQ(schema["properties"]["questions"]["items"], point);
    EXPECT_EQ(point["properties"]["details"]["maxItems"], 4);
    EXPECT_EQ(point["required"], nlohmann::json::array({"text", "sourceIDs", "details"}));
    const auto& action = schema["properties"]["actions"]["items"];
    EXPECT_EQ(action["properties"]["owner"]["type"], nlohmann::json::array({"string", "null"}));
    EXPECT_FALSE(action["properties"]["sourceIDs"].contains("description"));
    EXPECT_EQ(action["properties"]["sourceIDs"]["items"], nlohmann::json({{"type", "integer"}}));
}

TEST(MeetingNotesCleaner, TextTests) {
    EXPECT_TRUE(C::same("Ship the beta!", "ship the BETA"));
    EXPECT_FALSE(C::same("alpha beta gamma", "alpha beta delta"));
    EXPECT_TRUE(C::same("we ship the beta on friday", "ship the beta on friday"));
    for (const char* debris : {"", "the the plan", "we should we should go", "we should it we should go", "um yeah like okay",
                               "We agreed. and then"})
        EXPECT_TRUE(C::isDisfluent(debris)) << debris;
    for (const char* sound : {"We ship the beta next week.", "Version 2", "costs $", "Call Ana"})
        EXPECT_FALSE(C::isDisfluent(sound)) << sound;
    EXPECT_TRUE(C::hasDateOrDuration("in two weeks"));
    EXPECT_TRUE(C::hasDateOrDuration("\u0663 items")); // Arabic-Indic digit
    EXPECT_FALSE(C::hasDateOrDuration("soon"));
    EXPECT_EQ(C::withoutParenthesizedNames("Plan (Q3) review"), "Plan (Q3) review");
    EXPECT_EQ(C::withoutParenthesizedNames("Budget (Ana Lopez) review "), "Budget review");
    for (const char* nobody : {"(tbd)", "NoBody", "   ", "speaker"}) EXPECT_EQ(C::validOwner(std::string(nobody)), std::nullopt) << nobody;
    EXPECT_EQ(C::validOwner(std::string(" [Ana] ")), "Ana");
}

TEST(MeetingNotesCleaner, RepairsADanglingDeadline) {
    const auto repaired = C::repairDanglingDeadline(point("Send the contract by", {1}, {{"to legal", {2}}, {"Friday", {3}}}));
    EXPECT_EQ(repaired.text, "Send the contract (Friday)");
    EXPECT_EQ(repaired.sourceIDs, (std::vector<std::int64_t>{1, 3}));
    ASSERT_EQ(repaired.details.size(), 1u);
    EXPECT_EQ(repaired.details[0].text, "to legal");
}

TEST(MeetingNotesCleaner, MergesOrdersAndTrimsTopics) {
    MeetingNotes notes;
    notes.title = "Title";
    notes.topics = {{"Budget planning", {point("Budget is 40k for the quarter")}},
                    {"Summary", {point("We reviewed the budget and hiring")}},
                    {"Next steps", {point("Send the offer letter today")}},
                    {"TL;DR", {point("Hiring is on hold until May")}},
                    {"Budget", {point("Budget is 40k for the quarter"), point("Marketing gets a bigger share of it")}},
                    {"Action items", {point("Book the offsite venue this week")}},
                    {"Hiring", {point("Budget is 40k for the quarter"), point("Two roles stay open until May")}},
                    {"Empty", {point("   ")}}};
    notes.actions = {{"Send the deck to Ana", std::nullopt, {1}}, {"send the deck to ana!", std::string("tbd"), {2}},
                     {"Book rooms for the team", std::nullopt, {3}}, {"Book rooms for the team.", std::string("Lee"), {4}}};
    const auto cleaned = C::clean(notes);
    std::vector<std::string> titles;
    for (const auto& t : cleaned.topics) titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Overview", "Budget", "Hiring", "Next steps", "Action items"}));
    EXPECT_EQ(cleaned.topics[0].points.size(), 2u);
    EXPECT_EQ(cleaned.topics[1].points.size(), 2u);
    ASSERT_EQ(cleaned.topics[2].points.size(), 1u); // the repeated budget point stays only in the first topic
    EXPECT_EQ(cleaned.topics[2].points[0].text, "Two roles stay open until May");
    ASSERT_EQ(cleaned.actions.size(), 2u);
    EXPECT_EQ(cleaned.actions[0].owner, std::nullopt);
    EXPECT_EQ(cleaned.actions[0].sourceIDs, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(cleaned.actions[1].owner, "Lee");
    EXPECT_TRUE(C::hasOverview(notes));
    EXPECT_EQ(C::overviewTitle("Zusammenfassung"), "Zusammenfassung");
    EXPECT_EQ(C::overviewTitle("Roadmap"), std::nullopt);
    EXPECT_EQ(C::overviewTitle("\u00dcbersicht"), "\u00dcbersicht");
    EXPECT_EQ(C::overviewTitle("Summary:"), "Overview");
}

TEST(MeetingNotesCleaner, KeepsAtMostSevenOrdinaryTopics) {
    MeetingNotes notes;
    const char* titles[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India"};
    int id = 0;
    for (const char* title : titles) {
        std::vector<MeetingNotesPoint> points;
        const int count = std::string(title) == "Charlie" || std::string(title) == "India" ? 1 : 2;
        for (int i = 0; i < count; ++i) points.push_back(point(std::string(title) + " point number " + std::to_string(i) + " stands alone", {++id}));
        notes.topics.push_back({title, points});
    }
    const auto cleaned = C::clean(notes);
    ASSERT_EQ(cleaned.topics.size(), 7u);
    EXPECT_EQ(cleaned.topics[1].title, "Bravo");
    EXPECT_EQ(cleaned.topics[1].points.size(), 3u); // Charlie folded into its previous neighbour
    EXPECT_EQ(cleaned.topics.back().title, "Hotel");
    EXPECT_EQ(cleaned.topics.back().points.size(), 3u);
}

} // namespace
} // namespace lumivane
