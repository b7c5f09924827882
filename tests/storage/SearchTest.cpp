#include "StorageTestSupport.h"

namespace lumivane::testing {
namespace {

using Kind = LumivaneStorageError::Kind;

class SearchTest : public IndexTest {
protected:
    void transcript(const Uuid& id, std::vector<std::pair<std::int64_t, std::string>> lines) {
        std::vector<TranscriptSegment> segments;
        for (auto& [start, text] : lines) segments.push_back({start, start + 100, AudioChannel::system, "Them", text});
        database->replaceTranscript(TranscriptDocument(id, std::move(segments)));
    }
    std::vector<MeetingSearchResult> find(const std::string& query, std::int64_t limit = 50) {
        return database->search(query, limit);
    }
};

TEST_F(SearchTest, PrefixCaseAndDiacriticsAreIgnored) {
    const Uuid id = storedMeeting();
    transcript(id, {{0, "Planning the launch"}, {100, "a plán for later"}, {200, "nothing here"}});
    const auto hits = find("plan");
    ASSERT_EQ(hits.size(), 2u);
    for (const auto& hit : hits) {
        EXPECT_EQ(hit.meetingID, id);
        EXPECT_EQ(hit.document, MeetingSearchDocument::transcript);
        EXPECT_LT(hit.score, 0);
    }
    EXPECT_EQ(find("PLÁN").size(), 2u);
}

TEST_F(SearchTest, AllWordsMustOccurInTheSameRowInAnyOrder) {
    const Uuid id = storedMeeting();
    transcript(id, {{0, "budget for q3"}, {100, "budget only"}, {200, "q3 only"}});
    EXPECT_EQ(find("budget q3").size(), 1u);
    EXPECT_EQ(find("q3 budget").size(), 1u);
    EXPECT_EQ(find("q3 budget")[0].timestampMilliseconds, 0);
}

TEST_F(SearchTest, OperatorsQuotesAndColumnFiltersAreSearchedAsPlainWords) {
    const Uuid id = storedMeeting();
    transcript(id, {{0, "say \"hi\" near the OR gate: text"}, {100, "unrelated words"}});
    for (const char* query : {"\"hi", "hi\" OR unrelated", "NEAR", "OR", "text:gate", "gate:", "\"", "*", "hi)", "NEAR(hi"}) {
        std::vector<MeetingSearchResult> hits;
        EXPECT_NO_THROW(hits = find(query)) << query;
        for (const auto& hit : hits) EXPECT_EQ(hit.timestampMilliseconds, 0) << query;
    }
    EXPECT_TRUE(find("OR unrelated").empty()); // OR is a word to find, not an operator
}

TEST_F(SearchTest, EmptyQueriesAndBadLimitsAreRefusedBeforeAnyQuery) {
    EXPECT_EQ(storageErrorOf([&] { find(" \t\n\u00A0"); }).kind(), Kind::emptySearchQuery);
    const auto error = storageErrorOf([&] { find("   ", 0); });
    EXPECT_EQ(error.kind(), Kind::invalidLimit);
    EXPECT_EQ(error.limit(), 0);
}

TEST_F(SearchTest, SnippetsMarkMatchesAndCutLongText) {
    const Uuid id = storedMeeting();
    std::string longText;
    for (int i = 0; i < 60; ++i) longText += "filler" + std::to_string(i) + " ";
    longText += "zebra ";
    for (int i = 0; i < 60; ++i) longText += "tail" + std::to_string(i) + " ";
    transcript(id, {{0, longText}});
    const auto hits = find("zeb");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0].snippet.find("[zebra]"), std::string::npos) << hits[0].snippet;
    EXPECT_NE(hits[0].snippet.find(" … "), std::string::npos) << hits[0].snippet;
}

TEST_F(SearchTest, EqualScoresPreferTheWrittenNoteThenTypedNotesThenOrderOfTime) {
    const Uuid id = storedMeeting();
    transcript(id, {{300, "apple"}, {100, "apple"}});
    database->replaceRawNotes({RawNote{50, "apple", true}}, id);
    database->saveEnhancedNotes("apple", id, Instant());
    const auto hits = find("apple");
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].document, MeetingSearchDocument::enhancedNote);
    EXPECT_FALSE(hits[0].timestampMilliseconds);
    EXPECT_EQ(hits[1].document, MeetingSearchDocument::rawNote);
    EXPECT_EQ(hits[2].timestampMilliseconds, 100);
    EXPECT_EQ(hits[3].timestampMilliseconds, 300);
    const auto best = find("apple", 1);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].document, MeetingSearchDocument::enhancedNote);
}

TEST_F(SearchTest, EqualScoresAcrossMeetingsFollowTheIdText) {
    const Uuid a = storedMeeting(10);
    const Uuid b = storedMeeting(20);
    transcript(a, {{0, "melon"}});
    transcript(b, {{0, "melon"}});
    const auto hits = find("melon");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_LT(hits[0].meetingID.lowercased(), hits[1].meetingID.lowercased());
}

TEST_F(SearchTest, BetterMatchesComeFirstAndDeletedMeetingsVanish) {
    const Uuid a = storedMeeting(10);
    const Uuid b = storedMeeting(20);
    transcript(a, {{0, "kiwi and many other words that dilute the match considerably here"}});
    transcript(b, {{0, "kiwi kiwi"}});
    auto hits = find("kiwi");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].meetingID, b);
    EXPECT_LE(hits[0].score, hits[1].score);
    database->deleteMeeting(b);
    hits = find("kiwi");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].meetingID, a);
}

} // namespace
} // namespace lumivane::testing
