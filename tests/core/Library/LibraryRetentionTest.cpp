#include "core/Library/LibraryRetention.h"
#include "core/base/AtomicFile.h"

#include "platform/defaults/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <unicode/locid.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::TestEnvironment;
using Refusal = RecentlyDeletedPurgeReport::Refusal;
using Mode = RecentlyDeletedPurger::Mode;

const Instant kNow = Instant::fromSecondsSince1970(1800000000);

class RecentlyDeletedTest : public ::testing::Test {
protected:
    TestEnvironment env;
    fs::path folder = env.root() / "recently-deleted";
    std::vector<std::string> lines;
    std::set<Uuid> busy;
    RecentlyDeletedPurger purger{folder, [this](const Uuid& id) { return busy.count(id) > 0; },
                                 [this](const std::string& line) { lines.push_back(line); }};

    RecentlyDeletedItem item(const std::string& name, double secondsAgo, bool makeFolder = true) {
        if (makeFolder) testing::writeFile(folder / name / "meeting.json", "{}");
        return {Uuid::random(), name, kNow - secondsAgo};
    }
};

TEST_F(RecentlyDeletedTest, RemovesOnlyWhatRetentionReleased) {
    const auto exactly = item("exactly", LibraryRetention::deletedMeetingInterval);
    const auto older = item("older", LibraryRetention::deletedMeetingInterval + 1);
    const auto report = purger.run({exactly, older}, Mode::expired(), kNow, std::nullopt);
    EXPECT_EQ(report.removed, std::vector<Uuid>{older.meetingID});
    EXPECT_TRUE(fs::exists(folder / "exactly"));
    EXPECT_FALSE(fs::exists(folder / "older"));
    EXPECT_EQ(lines, std::vector<std::string>{"purged " + older.meetingID.lowercased()});
}

TEST_F(RecentlyDeletedTest, ClockChecksRefuseTheWholeExpiredRun) {
    const auto old = item("old", 1e8);
    const auto future = item("future", -10);
    EXPECT_EQ(purger.run({old, future}, Mode::expired(), kNow, std::nullopt), RecentlyDeletedPurgeReport::refused(Refusal::clockBeforeNewestDeletion));
    EXPECT_TRUE(fs::exists(folder / "old"));
    EXPECT_EQ(lines.back(), "purge refused: clockBeforeNewestDeletion");
    EXPECT_FALSE(RecentlyDeletedPurger::clockRefusal({old}, kNow, kNow + 86400));
    EXPECT_EQ(RecentlyDeletedPurger::clockRefusal({old}, kNow, kNow + 86401), Refusal::clockBehindLastRun);
    EXPECT_EQ(purger.run({old, future}, Mode::everything(), kNow, kNow + 1e6).removed.size(), 2U);
}

TEST_F(RecentlyDeletedTest, RefusesAnythingThatIsNotAPlainFolderInsideAPlainFolder) {
    EXPECT_EQ(purger.run({}, Mode::everything(), kNow, std::nullopt), RecentlyDeletedPurgeReport::refused(Refusal::unsafeRecentlyDeletedFolder));
    createPrivateDirectories(folder);
    EXPECT_EQ(purger.run({}, Mode::everything(), kNow, std::nullopt), RecentlyDeletedPurgeReport{});

    testing::writeFile(env.root() / "outside" / "precious.txt", "keep");
    fs::create_directory_symlink(env.root() / "outside", folder / "linked");
    testing::writeFile(folder / "plain-file", "x");
    std::vector<RecentlyDeletedItem> items;
    for (const char* name : {"", ".", "..", ".hidden", "a/b", "linked", "plain-file", "missing"}) items.push_back(item(name, 1e8, false));
    items.push_back({Uuid::random(), std::string("nul\0name", 8), kNow});
    const auto report = purger.run(items, Mode::everything(), kNow, std::nullopt);
    EXPECT_EQ(report.refusedUnsafe.size(), items.size());
    EXPECT_TRUE(report.removed.empty());
    EXPECT_EQ(testing::readFile(env.root() / "outside" / "precious.txt"), "keep");
    EXPECT_TRUE(fs::exists(folder / "plain-file"));

    // The recently-deleted folder itself replaced by a link to a real folder.
    const auto linkedParent = env.root() / "linked-parent";
    fs::create_directory_symlink(folder, linkedParent);
    const RecentlyDeletedPurger viaLink{linkedParent, nullptr, nullptr};
    EXPECT_EQ(viaLink.run({}, Mode::everything(), kNow, std::nullopt).refusal, Refusal::unsafeRecentlyDeletedFolder);
}

TEST_F(RecentlyDeletedTest, BusyMeetingsStayAndOnlyTargetsOneMeeting) {
    const auto a = item("a", 10);
    const auto b = item("b", 10);
    busy.insert(a.meetingID);
    auto report = purger.run({a, b}, Mode::everything(), kNow, std::nullopt);
    EXPECT_EQ(report.keptBusy, std::vector<Uuid>{a.meetingID});
    EXPECT_EQ(report.removed, std::vector<Uuid>{b.meetingID});
    EXPECT_TRUE(fs::exists(folder / "a"));
    EXPECT_EQ(purger.run({a}, Mode::only(Uuid::random()), kNow, std::nullopt), RecentlyDeletedPurgeReport{});
}

class MapDefaults final : public UserDefaults {
public:
    std::optional<nlohmann::json> value(std::string_view key) const override {
        const auto it = values.find(std::string(key));
        return it == values.end() ? std::nullopt : std::optional<nlohmann::json>(it->second);
    }
    void setValue(std::string_view key, const nlohmann::json& value) override { values[std::string(key)] = value; }
    void remove(std::string_view key) override { values.erase(std::string(key)); }
    std::map<std::string, nlohmann::json> values;
};

TEST(RecentlyDeletedPurgeSchedule, OnceADayAndNeverBackwards) {
    MapDefaults defaults;
    const RecentlyDeletedPurgeSchedule schedule{defaults};
    EXPECT_TRUE(schedule.isDue(kNow));
    schedule.recordRun(kNow);
    EXPECT_FALSE(schedule.isDue(kNow + 86399));
    EXPECT_TRUE(schedule.isDue(kNow + 86400));
    schedule.recordRun(kNow - 5);
    EXPECT_EQ(schedule.lastRun(), kNow);
    EXPECT_FALSE(schedule.isDue(kNow - 100));
    defaults.setNumber(std::string(RecentlyDeletedPurgeSchedule::defaultKey), 5);
    EXPECT_FALSE(schedule.lastRun());
}

TEST(LibraryRetention, Words) {
    EXPECT_EQ(LibraryRetention::deleteNowQuestion(std::nullopt), "Delete \u201CUntitled meeting\u201D now? This can\u2019t be undone.");
    EXPECT_EQ(LibraryRetention::deleteNowQuestion(std::string(" \n ")), "Delete \u201CUntitled meeting\u201D now? This can\u2019t be undone.");
    EXPECT_EQ(LibraryRetention::deleteNowQuestion(std::string(" Budget\n")), "Delete \u201CBudget\u201D now? This can\u2019t be undone.");
    TestEnvironment env;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    EXPECT_EQ(LibraryRetention::purgeLine(Instant::fromSecondsSince1970(1741651200)), "Deleted for good on Jun 9, 2025");
    DeleteNowConfirmation confirmation;
    const auto id = Uuid::random();
    confirmation.ask(id);
    EXPECT_TRUE(confirmation.isAsking());
    EXPECT_EQ(confirmation.confirm(), id);
    EXPECT_FALSE(confirmation.confirm());
}

} // namespace
} // namespace lumivane
