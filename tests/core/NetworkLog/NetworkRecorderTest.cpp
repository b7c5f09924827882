#include "core/NetworkLog/NetworkReceipt.h"
#include "core/NetworkLog/NetworkRecorder.h"

#include "core/base/InternetDate.h"
#include "core/json/ISO8601Date.h"
#include "core/concurrency/FakeClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace lumivane {
namespace {

using Outcome = NetworkEntry::Outcome;

struct ManualTime {
    std::shared_ptr<std::atomic<double>> seconds = std::make_shared<std::atomic<double>>(1'750'000'000.0);
    NetworkRecorder::TimeSource source() const {
        auto shared = seconds;
        return [shared] { return Instant::fromSecondsSince1970(shared->load()); };
    }
    void advance(double by) { seconds->store(seconds->load() + by); }
    Instant now() const { return Instant::fromSecondsSince1970(seconds->load()); }
};

Uuid id(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
    return *Uuid::parse(text);
}

// Waits for a condition that another thread brings about, giving up after a few seconds.
template <typename F>
bool eventually(F condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

TEST(NetworkRecorderTest, CallersMeetingsComeFirstThenThoseInScope) {
    auto recorder = NetworkRecorder::make();
    NetworkRecorder::withMeetings({id(2), id(3)}, [&] {
        recorder->begin(NetworkFeature::feedback, "example.com", 10, {id(1), id(2), id(1)});
    });
    EXPECT_EQ(recorder->allEntries().at(0).meetingIDs, (std::vector<Uuid>{id(1), id(2), id(3)}));

    // The scope travels with a run context to another thread.
    Clock* clock = nullptr;
    FakeClock fake;
    clock = &fake;
    const auto context = NetworkRecorder::withMeetings(RunContext(*clock), {id(7)});
    std::thread([&] {
        NetworkRecorder::ScopeBinding binding(context);
        recorder->begin(NetworkFeature::shareLink, "example.com", 0);
    }).join();
    EXPECT_EQ(recorder->allEntries().at(1).meetingIDs, (std::vector<Uuid>{id(7)}));
    EXPECT_TRUE(NetworkRecorder::meetingsInScope().empty());
}

TEST(NetworkRecorderTest, KeepsTheLastTwoHundredMeetings) {
    auto recorder = NetworkRecorder::make();
    std::vector<Uuid> many;
    for (int i = 0; i < 250; ++i) many.push_back(id(i));
    recorder->begin(NetworkFeature::sync, "relay.example", 1, many);
    const auto ids = recorder->allEntries().at(0).meetingIDs;
    ASSERT_EQ(ids.size(), 200u);
    EXPECT_EQ(ids.front(), id(50));
    EXPECT_EQ(ids.back(), id(249));
}

TEST(NetworkRecorderTest, CleansHosts) {
    const std::pair<const char*, const char*> cases[] = {
        {"  api.Example.COM \n", "api.example.com"}, {"FE80::1", "fe80::1"}, {"LocalHost", "localhost"},
        {"MyMachine", "MyMachine"},                  {"iCloud Drive", "iCloud Drive"}, {" \t", "unknown"},
        {"", "unknown"},
    };
    for (const auto& [raw, clean] : cases) EXPECT_EQ(NetworkRecorder::cleanHost(raw), clean) << raw;
}

TEST(NetworkRecorderTest, CoalescesUnmeasuredEntriesWithinTheWindow) {
    ManualTime time;
    auto recorder = NetworkRecorder::make(time.source());
    ASSERT_TRUE(recorder->recordUnmeasured(NetworkFeature::cloudFolder, "Dropbox", {id(1)}, std::nullopt, 600));
    time.advance(599);
    EXPECT_FALSE(recorder->recordUnmeasured(NetworkFeature::cloudFolder, "Dropbox", {id(1)}, NetworkPurpose::note, 600));
    EXPECT_EQ(recorder->allEntries().size(), 1u);
    time.advance(1);
    EXPECT_TRUE(recorder->recordUnmeasured(NetworkFeature::cloudFolder, "Dropbox", {id(1)}, std::nullopt, 600));
    EXPECT_TRUE(recorder->recordUnmeasured(NetworkFeature::cloudFolder, "Dropbox", {id(1)}, std::nullopt, 0));
    EXPECT_TRUE(recorder->recordUnmeasured(NetworkFeature::cloudFolder, "Dropbox", {id(2)}, std::nullopt, 600));
    // Ids grown by the scope do not match the caller's own list, so nothing merges.
    NetworkRecorder::withMeetings({id(9)}, [&] {
        EXPECT_TRUE(recorder->recordUnmeasured(NetworkFeature::cloudFolder, "Box", {id(1)}, std::nullopt, 600));
        EXPECT_TRUE(recorder->recordUnmeasured(NetworkFeature::cloudFolder, "Box", {id(1)}, std::nullopt, 600));
    });

    const auto entry = recorder->allEntries().front();
    EXPECT_EQ(entry.outcome, Outcome::answered);
    EXPECT_FALSE(entry.sent);
    EXPECT_FALSE(entry.received);
    const NetworkTotals totals({entry});
    EXPECT_EQ(totals.requests, 1);
    EXPECT_EQ(totals.unmeasured, 1);
}

TEST(NetworkRecorderTest, FinishingNotSentZeroesSentAndLeavesTotals) {
    auto recorder = NetworkRecorder::make();
    recorder->begin(NetworkFeature::aiKey, "api.example.com", 500).finish(std::nullopt, Outcome::notSent);
    recorder->begin(NetworkFeature::aiKey, "127.0.0.1", 300).finish(10, Outcome::answered);
    recorder->begin(NetworkFeature::aiKey, "api.example.com", 200).finish(40, Outcome::answered);
    const auto entries = recorder->allEntries();
    EXPECT_EQ(entries[0].sent, 0);
    const auto totals = recorder->totals();
    EXPECT_EQ(totals.requests, 1);
    EXPECT_EQ(totals.sent, 200);
    EXPECT_EQ(totals.received, 40);
}

TEST(NetworkRecorderTest, RetentionDropsOldEntriesAndMovesCoverage) {
    ManualTime time;
    auto recorder = NetworkRecorder::make(time.source());
    const Instant created = recorder->coveredFrom();
    recorder->begin(NetworkFeature::updates, "u.example", 0);
    const Instant oldDate = time.now();
    recorder->noteWritten(id(1));
    time.advance(91.0 * 86400);
    recorder->begin(NetworkFeature::updates, "u.example", 0);
    EXPECT_EQ(recorder->allEntries().size(), 1u);
    EXPECT_EQ(recorder->coveredFrom(), std::max(oldDate, created));
    EXPECT_FALSE(recorder->noteWrittenAt(id(1)));

    for (int i = 0; i < 5000; ++i) {
        time.advance(1);
        recorder->begin(NetworkFeature::updates, "u.example", 0);
    }
    EXPECT_EQ(recorder->allEntries().size(), 5000u);
    EXPECT_GT(recorder->coveredFrom(), oldDate);
}

class NetworkLogFileTest : public ::testing::Test {
protected:
    testing::TestEnvironment environment;
    std::filesystem::path folder = environment.root() / "support" / "lumivane";
    std::filesystem::path file = folder / "network-log.json";
};

TEST_F(NetworkLogFileTest, FirstAttachWritesACompactPrivateFile) {
    ManualTime time;
    auto recorder = NetworkRecorder::make(time.source());
    recorder->begin(NetworkFeature::updates, "u.example", 0).finish(5, Outcome::answered);
    recorder->attachStore(folder);
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(file); }));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto text = testing::readFile(file);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_TRUE(text.starts_with("{\"coveredSince\":")) << text;
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(json["entries"].size(), 1u);
    EXPECT_TRUE(json["readyAt"].empty());
    EXPECT_LT(text.find("\"entries\""), text.find("\"readyAt\""));
    EXPECT_LT(text.find("\"readyAt\""), text.find("\"version\""));
}

TEST_F(NetworkLogFileTest, MergesStoredLogWithWhatWasRecordedSinceLaunch) {
    ManualTime time;
    const Uuid both = id(1), lower = id(2);
    testing::writeFile(file, R"({"version":2,"coveredSince":"2025-01-01T00:00:00Z","entries":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","date":")" +
                                     ISO8601Date::format(time.now() - 60) +
                                     R"(","host":"old.example","feature":"sync","meetingIDs":[],"outcome":"answered"}],"readyAt":{")" +
                                     both.uuidString() + R"(":")" + ISO8601Date::format(time.now() - 86400) + R"(",")" +
                                     lower.lowercased() + R"(":")" + ISO8601Date::format(time.now() - 86400) +
                                     R"(","not-an-id":"2025-01-03T00:00:00Z"}})");
    auto recorder = NetworkRecorder::make(time.source());
    recorder->begin(NetworkFeature::updates, "new.example", 0);
    recorder->noteWritten(both, time.now());
    recorder->attachStore(folder);
    const auto entries = recorder->allEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].host, "old.example");
    EXPECT_EQ(entries[1].host, "new.example");
    EXPECT_EQ(recorder->noteWrittenAt(both), time.now());
    EXPECT_TRUE(recorder->noteWrittenAt(lower));
    recorder->flush();
    const auto json = nlohmann::json::parse(testing::readFile(file));
    EXPECT_EQ(json["version"], 1);
    EXPECT_TRUE(json["readyAt"].contains(lower.uuidString()));
    EXPECT_EQ(json["readyAt"].size(), 2u);
}

TEST_F(NetworkLogFileTest, DamagedFileIsSetAsideAndReplaced) {
    testing::writeFile(folder / "network-log.damaged.json", "older damage");
    testing::writeFile(file, R"({"version":1,"coveredSince":"2025-01-01T00:00:00Z","entries":[]})");
    auto recorder = NetworkRecorder::make();
    recorder->attachStore(folder);
    recorder->flush();
    EXPECT_EQ(testing::readFile(folder / "network-log.damaged.json"),
              R"({"version":1,"coveredSince":"2025-01-01T00:00:00Z","entries":[]})");
    EXPECT_TRUE(nlohmann::json::parse(testing::readFile(file)).contains("readyAt"));
}

TEST_F(NetworkLogFileTest, FractionalDatesMakeTheFileUndecodable) {
    testing::writeFile(file, R"({"version":1,"coveredSince":"2025-01-01T00:00:00.5Z","entries":[],"readyAt":{}})");
    auto recorder = NetworkRecorder::make();
    recorder->attachStore(folder);
    EXPECT_TRUE(std::filesystem::exists(folder / "network-log.damaged.json"));
}

TEST_F(NetworkLogFileTest, AnUnreadableLogIsKeptNotOverwritten) {
    // A symbolic link cannot be read as the log; whatever it points at must survive.
    const auto elsewhere = environment.root() / "precious.json";
    testing::writeFile(elsewhere, "precious");
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(elsewhere, file);
    auto recorder = NetworkRecorder::make();
    recorder->begin(NetworkFeature::updates, "u.example", 0);
    recorder->attachStore(folder);
    recorder->flush();
    EXPECT_EQ(testing::readFile(elsewhere), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "network-log.unreadable.json"));
    EXPECT_TRUE(nlohmann::json::parse(testing::readFile(file)).contains("entries"));
}

TEST_F(NetworkLogFileTest, BurstOfChangesIsOneDelayedWrite) {
    auto recorder = NetworkRecorder::make();
    recorder->attachStore(folder);
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(file); }));
    for (int i = 0; i < 10; ++i) recorder->begin(NetworkFeature::updates, "u.example", 0);
    EXPECT_TRUE(eventually([&] { return nlohmann::json::parse(testing::readFile(file))["entries"].size() == 10; }));
}

TEST_F(NetworkLogFileTest, NothingIsWrittenWithoutAStore) {
    auto recorder = NetworkRecorder::make();
    recorder->begin(NetworkFeature::updates, "u.example", 0);
    recorder->flush();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace
} // namespace lumivane
