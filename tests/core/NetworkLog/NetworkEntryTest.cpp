#include "core/NetworkLog/NetworkEntry.h"
#include "core/NetworkLog/NetworkLogCSV.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(NetworkEntryTest, LoopbackHosts) {
    const std::pair<const char*, bool> cases[] = {
        {"LOCALHOST", true},      {"api.localhost", true}, {"::1", true},         {"[::1]", true},
        {"127.0.0.1", true},      {"127.1.2.3", true},     {"127..0.0.1", true},  {"127.0.0", false},
        {"127.0.0.256", false},   {"128.0.0.1", false},    {"0.0.0.0", false},    {"localhost.example.com", false},
        {"api.openai.com", false}, {"", false},
    };
    for (const auto& [host, loopback] : cases) EXPECT_EQ(NetworkEntry::isLoopback(host), loopback) << host;
}

TEST(NetworkEntryTest, ByteTexts) {
    const std::pair<std::optional<std::int64_t>, const char*> cases[] = {
        {std::nullopt, "not measured"}, {0, "0 bytes"},         {1, "1 byte"},         {999, "999 bytes"},
        {1000, "1 KB"},                 {1049, "1.0 KB"},       {1500, "1.5 KB"},      {9999, "10.0 KB"},
        {10500, "11 KB"},               {999500, "1000 KB"},    {1500000, "1.5 MB"},   {12345678, "12 MB"},
        {2000000000000000LL, "2000 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(NetworkBytes::text(bytes), text);
}

TEST(NetworkEntryTest, LeftThisMachineAndMeetingContent) {
    NetworkEntry entry;
    entry.host = "api.example.com";
    entry.outcome = NetworkEntry::Outcome::notSent;
    EXPECT_FALSE(entry.leftThisMac());
    entry.outcome = NetworkEntry::Outcome::failed;
    EXPECT_TRUE(entry.leftThisMac());
    entry.outcome = NetworkEntry::Outcome::pending;
    EXPECT_TRUE(entry.leftThisMac());

    entry.feature = NetworkFeature::aiKey;
    entry.purpose = NetworkPurpose::models;
    EXPECT_FALSE(entry.carriesMeetingContent());
    entry.purpose = NetworkPurpose::note;
    EXPECT_TRUE(entry.carriesMeetingContent());
    entry.purpose.reset();
    EXPECT_TRUE(entry.carriesMeetingContent());
    entry.feature = NetworkFeature::crashReport;
    EXPECT_FALSE(entry.carriesMeetingContent());
    entry.feature = NetworkFeature::other;
    EXPECT_TRUE(entry.carriesMeetingContent());
}

TEST(NetworkEntryTest, ReadsLenientlyAndWritesOnlyPresentFields) {
    const auto minimal = NetworkEntry::fromJSON(nlohmann::json::parse(
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","date":"2025-03-04T09:15:00Z","host":"h"})"));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->feature, NetworkFeature::other);
    EXPECT_EQ(minimal->outcome, NetworkEntry::Outcome::failed);
    EXPECT_FALSE(minimal->sent);
    EXPECT_TRUE(minimal->meetingIDs.empty());

    const auto odd = NetworkEntry::fromJSON(nlohmann::json::parse(
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","date":"2025-03-04T09:15:00Z","host":"h","sent":12.5,
            "meetingIDs":["E621E1F8-C36C-495A-93FC-0C247A3E6E5F","nope"],"feature":"teleport","purpose":"dance",
            "outcome":"exploded","received":7})"));
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->sent);
    EXPECT_EQ(odd->received, 7);
    EXPECT_TRUE(odd->meetingIDs.empty());
    EXPECT_FALSE(odd->purpose);

    EXPECT_FALSE(NetworkEntry::fromJSON(nlohmann::json::parse(R"({"id":"x","date":"2025-03-04T09:15:00Z","host":"h"})")));
    EXPECT_FALSE(NetworkEntry::fromJSON(
        nlohmann::json::parse(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","date":"2025-03-04T09:15:00.5Z","host":"h"})")));

    NetworkEntry entry;
    entry.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    entry.date = Instant::fromSecondsSince1970(1741079700.9);
    entry.host = "h";
    const auto json = entry.toJSON();
    EXPECT_FALSE(json.contains("sent"));
    EXPECT_FALSE(json.contains("purpose"));
    EXPECT_FALSE(json.contains("provider"));
    EXPECT_TRUE(json["meetingIDs"].is_array());
    EXPECT_EQ(json["date"], "2025-03-04T09:15:00Z");
    EXPECT_EQ(json.dump(), R"({"date":"2025-03-04T09:15:00Z","feature":"other","host":"h","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","meetingIDs":[],"outcome":"pending"})");
}

TEST(NetworkLogCSVTest, HeaderFieldsAndEscaping) {
    EXPECT_EQ(NetworkLogCSV::make({}), "Date,Feature,Host,Sent bytes,Received bytes,Result,Meetings\r\n");

    NetworkEntry local;
    local.date = Instant::fromSecondsSince1970(1741079700.7);
    local.host = "localhost";
    local.feature = NetworkFeature::aiKey;
    local.outcome = NetworkEntry::Outcome::failed;
    NetworkEntry odd;
    odd.date = Instant::fromSecondsSince1970(0);
    odd.host = "-x,\"y\"";
    odd.sent = 10;
    odd.received = 2048;
    odd.outcome = NetworkEntry::Outcome::answered;
    odd.meetingIDs = {*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), *Uuid::parse("00000000-0000-0000-0000-00000000000A")};
    const auto csv = NetworkLogCSV::make({local, odd});
    EXPECT_EQ(csv,
              "Date,Feature,Host,Sent bytes,Received bytes,Result,Meetings\r\n"
              "2025-03-04T09:15:00Z,Your AI key,localhost,,,This computer only,\r\n"
              "1970-01-01T00:00:00Z,Other,\"'-x,\"\"y\"\"\",10,2048,Answered,"
              "E621E1F8-C36C-495A-93FC-0C247A3E6E5F 00000000-0000-0000-0000-00000000000A\r\n");
    odd.host = "=SUM(A1)";
    EXPECT_EQ(NetworkLogCSV::make({odd}).find("'=SUM(A1)") != std::string::npos, true);
}

TEST(LibrarySizeTest, CountsRegularFilesOnly) {
    testing::TestEnvironment environment;
    const auto folder = environment.root() / "library";
    EXPECT_EQ(LibrarySize::bytes(folder), 0);
    testing::writeFile(folder / "a" / "file", std::string(1000, 'x'));
    testing::writeFile(folder / ".hidden", std::string(24, 'x'));
    std::filesystem::create_symlink(folder / "a" / "file", folder / "link");
    EXPECT_EQ(LibrarySize::bytes(folder), 1024);
}

} // namespace
} // namespace lumivane
