#include "core/Links/LumivaneLink.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace lumivane::testing {
namespace {

const Uuid id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const std::string upper = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
const std::string lower = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";

struct Row {
    std::string url;
    std::optional<LumivaneLink> expected;
    // The meeting link written back from what was read: the same meeting at the same whole second.
    std::optional<std::string> writtenBack = std::nullopt;
};

std::string repeated(const std::string& unit, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += unit;
    return out;
}

TEST(LumivaneLinkTest, ReadsEachFormAndRefusesWhatTheGrammarDoesNot) {
    const std::vector<Row> rows = {
        // Meetings and moments.
        {"lumivane://meeting/" + upper, LumivaneLink::meeting(id), "lumivane://meeting/" + upper},
        {"lumivane://meeting/" + lower + "?t=90", LumivaneLink::meeting(id, 90'000),
         "lumivane://meeting/" + upper + "?t=90"},
        {"LUMIVANE://MEETING/" + lower, LumivaneLink::meeting(id)},
        {"lumivane://meeting//" + upper + "/", LumivaneLink::meeting(id)},
        {"lumivane://meeting/" + upper + "?t=%2B90", LumivaneLink::meeting(id, 90'000)},
        {"lumivane://meeting/" + upper + "?t=0", LumivaneLink::meeting(id, 0)},
        {"lumivane://meeting/" + upper + "?t=86400", LumivaneLink::meeting(id, 86'400'000)},
        {"lumivane://meeting/" + upper + "?t=1:02:03", LumivaneLink::meeting(id, 3'723'000)},
        {"lumivane://meeting/" + upper + "?t=86401", std::nullopt},
        {"lumivane://meeting/" + upper + "?t=-1", std::nullopt},
        {"lumivane://meeting/" + upper + "?t=1.5", std::nullopt},
        {"lumivane://meeting/" + upper + "?t=", std::nullopt},
        {"lumivane://meeting/" + upper + "?t=abc", std::nullopt},
        {"lumivane://meeting/" + upper + "?t=24:00:01", std::nullopt},
        {"lumivane://meeting/" + upper + "?t=99999999999999999999999", std::nullopt},
        {"lumivane://meeting/" + upper + "?t=5&t=abc", LumivaneLink::meeting(id, 5'000)},
        {"lumivane://meeting/" + upper + "?t&t=7", LumivaneLink::meeting(id, 7'000)},
        {"lumivane://meeting/" + upper + "/transcript?t=125", LumivaneLink::transcript(id, 125'000),
         "lumivane://meeting/" + upper + "?t=125"},
        {"lumivane://meeting/" + upper + "/Transcript", std::nullopt},
        {"lumivane://meeting/" + upper + "/notes", std::nullopt},
        {"lumivane://meeting/" + upper + "/transcript/more", std::nullopt},
        {"lumivane://meeting", std::nullopt},
        {"lumivane://meeting/" + upper.substr(1), std::nullopt},
        {"lumivane://meeting/{" + upper + "}", std::nullopt},
        // Folders and commands.
        {"lumivane://folder/" + upper, LumivaneLink::folder(id)},
        {"lumivane://folder/" + upper + "/more", std::nullopt},
        {"lumivane://record", LumivaneLink::record()},
        {"lumivane://record/resume?meeting=" + lower, LumivaneLink::recordResume(id)},
        {"lumivane://record/stop?meeting=" + upper, LumivaneLink::recordStop(id)},
        {"lumivane://record/resume", std::nullopt},
        {"lumivane://record/pause?meeting=" + upper, std::nullopt},
        {"lumivane://search", LumivaneLink::search("")},
        {"lumivane://search?q=%20budget+review%0A", LumivaneLink::search("budget+review")},
        {"lumivane://search?q=" + repeated("a", 200), LumivaneLink::search(repeated("a", 200))},
        {"lumivane://search?q=" + repeated("a", 201), std::nullopt},
        {"lumivane://search?q=%20" + repeated("%C3%A9", 200) + "%20", LumivaneLink::search(repeated("\xC3\xA9", 200))},
        {"lumivane://search?q=a%09b", std::nullopt},
        {"lumivane://search?q=a%E2%80%8Db", std::nullopt},
        {"lumivane://search/more?q=a", std::nullopt},
        {"lumivane://ask", LumivaneLink::ask()},
        {"lumivane://ask?meeting=" + lower, LumivaneLink::ask(id), "lumivane://meeting/" + upper},
        {"lumivane://ask?meeting=budget", std::nullopt},
        {"lumivane://ask/" + upper, std::nullopt},
        {"lumivane://settings?tab=privacy", LumivaneLink::settings()},
        {"lumivane://settings/privacy", std::nullopt},
        {"lumivane://recently-deleted", LumivaneLink::recentlyDeleted()},
        {"lumivane://dozu", LumivaneLink::dozu()},
        // Not links of this scheme, or not URLs.
        {"lumivane:meeting/" + upper, std::nullopt},
        {"lumivane:///meeting/" + upper, std::nullopt},
        {"https://example.com/meeting/" + upper, std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"lumivane://calendar", std::nullopt},
        {"meeting/" + upper, std::nullopt},
        {"lumivane://meeting/" + upper + "?t=%zz", std::nullopt},
        {"lumivane://meeting/ " + upper, std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const auto link = LumivaneLink::read(row.url, false);
        EXPECT_EQ(link, row.expected);
        if (!row.writtenBack) continue;
        ASSERT_TRUE(link && link->targetMeetingID());
        std::optional<std::int64_t> seconds;
        if (link->momentMilliseconds()) seconds = *link->momentMilliseconds() / 1000;
        EXPECT_EQ(LumivaneLink::meetingURL(*link->targetMeetingID(), seconds), *row.writtenBack);
    }
}

TEST(LumivaneLinkTest, DebugFormsAreReadOnlyWhenAllowed) {
    struct Case {
        std::string url;
        std::optional<LumivaneLink> allowed;
    };
    for (const Case& c : {Case{"lumivane://debug/library", LumivaneLink::debugLibrary()},
                          Case{"lumivane://DEBUG/capture", LumivaneLink::debugCapture()},
                          Case{"lumivane://debug/network", std::nullopt}, Case{"lumivane://debug", std::nullopt}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(LumivaneLink::read(c.url, true), c.allowed);
        EXPECT_EQ(LumivaneLink::read(c.url, false), std::nullopt);
    }
}

TEST(LumivaneLinkTest, MeetingLinksAreWrittenUpperCaseAndReadBackUpToOneDay) {
    EXPECT_EQ(LumivaneLink::meetingURL(id, std::nullopt), "lumivane://meeting/" + upper);
    EXPECT_EQ(LumivaneLink::meetingURL(id, -5), "lumivane://meeting/" + upper);
    for (const std::int64_t seconds : {0, 1, 3723, 86400}) {
        SCOPED_TRACE(seconds);
        const std::string url = LumivaneLink::meetingURL(id, seconds);
        EXPECT_EQ(LumivaneLink::read(url, false), LumivaneLink::meeting(id, seconds * 1000));
    }
    const std::string pastOneDay = LumivaneLink::meetingURL(id, 86401);
    EXPECT_EQ(pastOneDay, "lumivane://meeting/" + upper + "?t=86401");
    EXPECT_EQ(LumivaneLink::read(pastOneDay, true), std::nullopt);
}

TEST(LumivaneLinkTest, OnlyMeetingTranscriptAndAskLinksNameATargetAndOnlyMeetingsCarryMoments) {
    EXPECT_EQ(LumivaneLink::transcript(id, 4'000).targetMeetingID(), id);
    EXPECT_EQ(LumivaneLink::transcript(id, 4'000).momentMilliseconds(), 4'000);
    EXPECT_EQ(LumivaneLink::ask(id).targetMeetingID(), id);
    EXPECT_EQ(LumivaneLink::ask().targetMeetingID(), std::nullopt);
    EXPECT_EQ(LumivaneLink::recordStop(id).targetMeetingID(), std::nullopt);
    EXPECT_EQ(LumivaneLink::recordResume(id).targetMeetingID(), std::nullopt);
    EXPECT_EQ(LumivaneLink::folder(id).targetMeetingID(), std::nullopt);
    EXPECT_EQ(LumivaneLink::folder(id).momentMilliseconds(), std::nullopt);
}

TEST(LumivaneLinkTest, EqualLinksHashAlikeAndTheFormTakesPartInEquality) {
    EXPECT_NE(LumivaneLink::meeting(id), LumivaneLink::transcript(id));
    EXPECT_NE(LumivaneLink::meeting(id), LumivaneLink::meeting(id, 0));
    EXPECT_NE(LumivaneLink::recordResume(id), LumivaneLink::recordStop(id));
    EXPECT_NE(LumivaneLink::ask(), LumivaneLink::ask(id));
    const std::unordered_set<LumivaneLink> links = {
        *LumivaneLink::read("lumivane://meeting/" + lower + "?t=90", false),
        *LumivaneLink::read("LUMIVANE://meeting/" + upper + "?t=0:01:30", false),
        LumivaneLink::transcript(id, 90'000), LumivaneLink::settings(), LumivaneLink::settings()};
    EXPECT_EQ(links.size(), 3u);
}

} // namespace
} // namespace lumivane::testing
