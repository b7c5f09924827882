#include "storage/LibraryIndexFeed.h"

#include "StorageTestSupport.h"

#include <gtest/gtest.h>

namespace lumivane::testing {
namespace {

using Document = MeetingSearchDocument;

const Uuid meetingA = *Uuid::parse("aaaaaaaa-0000-4000-8000-000000000001");
const Uuid meetingB = *Uuid::parse("BBBBBBBB-0000-4000-8000-000000000001");
const Uuid meeting9 = *Uuid::parse("99999999-0000-4000-8000-000000000001");

MeetingSearchResult hit(const Uuid& meeting, Document document, std::optional<std::int64_t> time, double score,
                        std::string snippet = "[word]") {
    return {meeting, document, time, std::move(snippet), score};
}

struct MergeCase {
    const char* name;
    std::vector<std::vector<MeetingSearchResult>> lists;
    std::size_t limit;
    std::vector<MeetingSearchResult> expected;
};

TEST(MergedSearchResults, MergesByPlaceKeepingTheBestAndOrdersAsTheIndexDoes) {
    const auto t = Document::transcript;
    const auto raw = Document::rawNote;
    const auto written = Document::enhancedNote;
    const std::vector<MergeCase> cases = {
        {"no list at all", {}, 10, {}},
        {"one list stays as it is, duplicates and order included, cut to the limit",
         {{hit(meetingB, t, 5, -1), hit(meetingA, t, 5, -2), hit(meetingB, t, 5, -1), hit(meetingA, t, 6, -3)}},
         3,
         {hit(meetingB, t, 5, -1), hit(meetingA, t, 5, -2), hit(meetingB, t, 5, -1)}},
        {"the better score of an extra query wins, with its snippet",
         {{hit(meetingA, t, 1000, -3.0, "[query] form")}, {hit(meetingA, t, 1000, -5.0, "[heard] form")}},
         10,
         {hit(meetingA, t, 1000, -5.0, "[heard] form")}},
        {"of equal scores the hit of the earlier list stays",
         {{hit(meetingA, t, 1000, -4.0, "first")}, {hit(meetingA, t, 1000, -4.0, "second")}},
         10,
         {hit(meetingA, t, 1000, -4.0, "first")}},
        {"a worse score found later does not replace",
         {{hit(meetingA, raw, 0, -6.0, "first")}, {hit(meetingA, raw, 0, -2.0, "second")}},
         10,
         {hit(meetingA, raw, 0, -6.0, "first")}},
        {"lower score first across lists",
         {{hit(meetingA, t, 0, -1.0)}, {hit(meetingB, t, 0, -9.0)}},
         10,
         {hit(meetingB, t, 0, -9.0), hit(meetingA, t, 0, -1.0)}},
        {"equal scores: the meeting whose id text is smaller first",
         {{hit(meetingB, t, 0, -1.0), hit(meetingA, t, 0, -1.0)}, {hit(meeting9, t, 0, -1.0)}},
         10,
         {hit(meeting9, t, 0, -1.0), hit(meetingA, t, 0, -1.0), hit(meetingB, t, 0, -1.0)}},
        {"equal scores in one meeting: written note, then typed notes, then transcript",
         {{hit(meetingA, t, 0, -1.0), hit(meetingA, raw, 0, -1.0)}, {hit(meetingA, written, std::nullopt, -1.0)}},
         10,
         {hit(meetingA, written, std::nullopt, -1.0), hit(meetingA, raw, 0, -1.0), hit(meetingA, t, 0, -1.0)}},
        {"equal scores in one text: earlier moment first, no moment before any",
         {{hit(meetingA, t, 2000, -1.0), hit(meetingA, t, 1000, -1.0)}, {hit(meetingA, t, std::nullopt, -1.0)}},
         10,
         {hit(meetingA, t, std::nullopt, -1.0), hit(meetingA, t, 1000, -1.0), hit(meetingA, t, 2000, -1.0)}},
        {"no moment is a place of its own, apart from moment 0",
         {{hit(meetingA, t, 0, -1.0)}, {hit(meetingA, t, std::nullopt, -2.0)}},
         10,
         {hit(meetingA, t, std::nullopt, -2.0), hit(meetingA, t, 0, -1.0)}},
        {"the limit cuts after ordering",
         {{hit(meetingA, t, 0, -1.0), hit(meetingA, t, 1, -2.0)}, {hit(meetingB, t, 0, -3.0)}},
         2,
         {hit(meetingB, t, 0, -3.0), hit(meetingA, t, 1, -2.0)}},
        {"limit 0 gives nothing", {{hit(meetingA, t, 0, -1.0)}, {hit(meetingB, t, 0, -1.0)}}, 0, {}},
    };
    for (const MergeCase& c : cases) {
        EXPECT_EQ(LibraryIndexFeed::mergedSearchResults(c.lists, c.limit), c.expected) << c.name;
    }
}

// Search over a real index, widened by a word book.
class MergedSearchTest : public IndexTest {
protected:
    Uuid meetingWith(const std::string& line) {
        const Uuid id = storedMeeting();
        database->replaceTranscript(
            TranscriptDocument(id, {TranscriptSegment::make(0, 900, AudioChannel::system, "Them", line)}));
        return id;
    }

    static WordFix fix(std::vector<std::string> heardAs, std::string writeAs, std::optional<Uuid> folder = std::nullopt) {
        return WordFix(Uuid::random(), WordFix::Kind::fix, std::move(heardAs), std::move(writeAs), folder, false, false,
                       Instant::fromSecondsSince1970(1'750'000'000));
    }

    std::vector<MeetingSearchResult> search(const std::vector<WordFix>& fixes, const std::string& query,
                                            const LibraryIndexFeed::MeetingFolders& folders = {},
                                            std::int64_t limit = 50) {
        return LibraryIndexFeed::search(*database, fixes, folders, query, limit);
    }

    static std::string snippetOf(const std::vector<MeetingSearchResult>& hits, const Uuid& meeting) {
        for (const auto& found : hits) {
            if (found.meetingID == meeting) return found.snippet;
        }
        return "(not found)";
    }
};

TEST_F(MergedSearchTest, WithoutFixesItIsTheIndexSearchUnchanged) {
    meetingWith("budget review for kuber nettis");
    meetingWith("the budget again");
    meetingWith("budget budget budget");
    EXPECT_EQ(search({}, "budget", {}, 2), database->search("budget", 2));
}

TEST_F(MergedSearchTest, TheHeardFormsAreSearchedTooAndShownCorrectedInTheMeetingsFolder) {
    const Uuid folder = Uuid::random();
    const Uuid filed = meetingWith("we met kuber nettis people");
    const Uuid outside = meetingWith("kuber nettis again");
    const Uuid spelled = meetingWith("Kubernetes spelled right");
    const std::vector<WordFix> fixes = {fix({"kuber nettis"}, "Kubernetes", folder)};

    const auto hits = search(fixes, "Kubernetes", {{filed, folder}});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(snippetOf(hits, filed), "we met Kubernetes people");
    // Outside the fix's folder the heard words stay as the recogniser wrote them, markers and all.
    EXPECT_EQ(snippetOf(hits, outside), "[kuber] [nettis] again");
    EXPECT_EQ(snippetOf(hits, spelled), "[Kubernetes] spelled right");
}

TEST_F(MergedSearchTest, FixesApplyToSnippetsEvenWithoutAnExtraQuery) {
    const Uuid outsideFolders = meetingWith("budget review for kuber nettis");
    const Uuid untouched = meetingWith("budget without heard words");
    const std::vector<WordFix> fixes = {fix({"kuber nettis"}, "Kubernetes")};

    const auto hits = search(fixes, "budget");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(snippetOf(hits, outsideFolders), "budget review for Kubernetes");
    EXPECT_EQ(snippetOf(hits, untouched), "[budget] without heard words");
}

TEST_F(MergedSearchTest, TheSameLineFoundByTwoQueriesIsOneHit) {
    const Uuid id = meetingWith("kubernetes and kuber nettis in one line");
    const auto hits = search({fix({"kuber nettis"}, "Kubernetes")}, "kubernetes");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].meetingID, id);
}

TEST_F(MergedSearchTest, TheIndexErrorsComeThrough) {
    meetingWith("anything");
    EXPECT_EQ(storageErrorOf([&] { search({}, "  \t"); }).kind(), LumivaneStorageError::Kind::emptySearchQuery);
    EXPECT_EQ(storageErrorOf([&] { search({}, "anything", {}, 0); }).kind(), LumivaneStorageError::Kind::invalidLimit);
    database->shutdown();
    EXPECT_EQ(storageErrorOf([&] { search({fix({"any thing"}, "anything")}, "anything"); }).kind(),
              LumivaneStorageError::Kind::databaseClosed);
}

} // namespace
} // namespace lumivane::testing
