#include "core/NetworkLog/NetworkReceipt.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

const Uuid meeting = *Uuid::parse("AAAAAAAA-0000-0000-0000-000000000001");
const Uuid other = *Uuid::parse("BBBBBBBB-0000-0000-0000-000000000002");
const Instant start = Instant::fromSecondsSince1970(1'000'000);
const Instant ready = start + 3600;

NetworkEntry entry(NetworkFeature feature, const char* host, std::optional<std::int64_t> sent,
                   std::vector<Uuid> meetings = {}, std::optional<NetworkPurpose> purpose = {},
                   std::optional<std::string> provider = {}, Instant date = start + 60) {
    NetworkEntry made;
    made.id = Uuid::random();
    made.date = date;
    made.feature = feature;
    made.host = host;
    made.sent = sent;
    made.meetingIDs = std::move(meetings);
    made.purpose = purpose;
    made.provider = std::move(provider);
    made.outcome = NetworkEntry::Outcome::answered;
    return made;
}

std::optional<NetworkReceipt> receipt(const std::vector<NetworkEntry>& entries, Instant covered = start) {
    return NetworkReceipt::make(meeting, start, ready, covered, entries);
}

TEST(NetworkReceiptTest, NoHonestReceiptWithoutCoverage) {
    EXPECT_FALSE(NetworkReceipt::make(meeting, start, std::nullopt, start, {}));
    EXPECT_FALSE(receipt({}, start + 1));
    EXPECT_TRUE(receipt({}, start));
    EXPECT_FALSE(NetworkReceipt::make(meeting, start, start - 1, start - 10, {}));
}

TEST(NetworkReceiptTest, NothingLeftWhenOnlyLocalOrUnsentRequests) {
    auto unsent = entry(NetworkFeature::aiKey, "api.openai.com", 0);
    unsent.outcome = NetworkEntry::Outcome::notSent;
    const auto made = receipt({entry(NetworkFeature::aiKey, "127.0.0.1", 100), unsent});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind, NetworkReceipt::Kind::nothingLeft);
    EXPECT_EQ(made->lines, std::vector<std::string>{"Lumivane sent nothing while this meeting was recorded and written."});
}

TEST(NetworkReceiptTest, BackgroundRequestsOnly) {
    const auto made = receipt({entry(NetworkFeature::updates, "u.example", std::nullopt),
                               entry(NetworkFeature::aiKey, "api.x", 10, {}, NetworkPurpose::keyTest),
                               entry(NetworkFeature::updates, "u.example", std::nullopt)});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind, NetworkReceipt::Kind::nothingFromMeeting);
    EXPECT_EQ(made->lines, (std::vector<std::string>{
                               "Lumivane sent nothing about this meeting.",
                               "Lumivane also made 3 other requests in that time: an update check and a test of your "
                               "AI key. None of them carried this meeting."}));
}

TEST(NetworkReceiptTest, SentLinesByFeatureAndHost) {
    const auto openAI = [](std::int64_t sent, NetworkPurpose purpose) {
        return entry(NetworkFeature::aiKey, "api.openai.com", sent, {meeting}, purpose, "OpenAI");
    };
    auto made = receipt({openAI(1200, NetworkPurpose::note), openAI(1300, NetworkPurpose::title)});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind, NetworkReceipt::Kind::sent);
    EXPECT_EQ(made->lines.at(0),
              "Your OpenAI key was used to improve the note and suggest a title: 2.5 KB sent to api.openai.com");
    made = receipt({openAI(1200, NetworkPurpose::note), openAI(1300, NetworkPurpose::note)});
    EXPECT_EQ(made->lines.at(0), "The note was improved with your OpenAI key: 2.5 KB sent to api.openai.com");
    made = receipt({entry(NetworkFeature::aiKey, "ai.example", 5, {meeting})});
    EXPECT_EQ(made->lines.at(0), "Your AI key was used: 5 bytes sent to ai.example");

    made = receipt({entry(NetworkFeature::webhook, "hooks.example", std::nullopt, {meeting}),
                    entry(NetworkFeature::webhook, "hooks.example", 500, {meeting}),
                    entry(NetworkFeature::webhook, "hooks.example", 500, {meeting}),
                    entry(NetworkFeature::webhook, "other.example", std::nullopt, {meeting})});
    EXPECT_EQ(made->lines, (std::vector<std::string>{"Your webhook was called: at least 1 KB sent to hooks.example",
                                                     "Your webhook was called: an unmeasured amount sent to other.example"}));

    // A share link made for the meeting long after is listed; one for another meeting during it is not.
    made = receipt({entry(NetworkFeature::shareLink, "share.example", 10, {meeting}, {}, {}, ready + 7 * 86400),
                    entry(NetworkFeature::shareLink, "share.example", 10, {other})});
    EXPECT_EQ(made->lines, std::vector<std::string>{"A share link was made or changed: 10 bytes sent to share.example"});

    made = receipt({entry(NetworkFeature::cloudFolder, "Dropbox", std::nullopt, {meeting}),
                    entry(NetworkFeature::cloudFolder, "a network drive", std::nullopt, {meeting}),
                    entry(NetworkFeature::cloudFolder, "the cloud", std::nullopt, {meeting})});
    EXPECT_EQ(made->lines, (std::vector<std::string>{"A copy was saved in a folder that syncs to Dropbox.",
                                                     "A copy was saved on a network drive.",
                                                     "A copy was saved in a folder that syncs to the cloud."}));
}

TEST(NetworkReceiptTest, ListsJoin) {
    EXPECT_EQ(joinedAsList({}), "");
    EXPECT_EQ(joinedAsList({"a"}), "a");
    EXPECT_EQ(joinedAsList({"a", "b"}), "a and b");
    EXPECT_EQ(joinedAsList({"improve the note", "suggest a title", "tidy a note", "answer a question"}),
              "improve the note, suggest a title, tidy a note, and answer a question");
}

} // namespace
} // namespace lumivane
