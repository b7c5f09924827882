#include "core/NetworkLog/NetworkLogSheetModel.h"

#include "core/concurrency/ManualMainExecutor.h"
#include "core/concurrency/SerialExecutor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

class NetworkLogSheetModelTest : public ::testing::Test {
protected:
    std::shared_ptr<NetworkLogModel> model() {
        return NetworkLogModel::make(recorder, std::nullopt, std::nullopt, background, main);
    }

    testing::TestEnvironment environment;
    std::shared_ptr<NetworkRecorder> recorder = NetworkRecorder::make();
    std::shared_ptr<SerialExecutor> background = std::make_shared<SerialExecutor>("measure");
    ManualMainExecutor main;
};

TEST_F(NetworkLogSheetModelTest, EmptyLogShowsTheCounterAndTheEmptyState) {
    const NetworkLogSheetModel sheet(model());
    EXPECT_EQ(sheet.counter(), "Uploaded: nothing.");
    EXPECT_FALSE(sheet.showsFilterRow());
    EXPECT_FALSE(sheet.showsTable());
    EXPECT_EQ(sheet.emptyTitle(), "Nothing yet.");
    EXPECT_EQ(sheet.emptyDetail(), "When Lumivane makes a request, it shows up here.");
    EXPECT_FALSE(sheet.canExport());
}

TEST_F(NetworkLogSheetModelTest, AFeatureWithoutEntriesKeepsTheFilterRow) {
    recorder->begin(NetworkFeature::updates, "u.example", 300).finish(1200, NetworkEntry::Outcome::answered);
    const auto log = model();
    const NetworkLogSheetModel sheet(log);
    EXPECT_EQ(sheet.totals(), "1 requests. Sent 300 bytes. Received 1.2 KB.");
    log->setFilter(NetworkFeature::sync);
    EXPECT_TRUE(sheet.showsFilterRow());
    EXPECT_FALSE(sheet.showsTable());
    EXPECT_EQ(sheet.totals(), "0 requests. Sent 0 bytes. Received 0 bytes.");
    EXPECT_EQ(sheet.emptyTitle(), "No requests for this feature.");
    EXPECT_EQ(sheet.emptyDetail(), std::nullopt);
    EXPECT_FALSE(sheet.canExport());
}

TEST_F(NetworkLogSheetModelTest, RowsCarryTheirCellsNewestFirst) {
    recorder->begin(NetworkFeature::updates, "updates.example", std::nullopt)
        .finish(2048, NetworkEntry::Outcome::answered);
    recorder->begin(NetworkFeature::aiKey, "127.0.0.1", 10)
        .finish(std::nullopt, NetworkEntry::Outcome::failed);
    recorder->begin(NetworkFeature::sync, "sync.example", 0)
        .finish(std::nullopt, NetworkEntry::Outcome::notSent);
    const auto log = model();
    const NetworkLogSheetModel sheet(log);
    const auto rows = sheet.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].address, "sync.example");
    EXPECT_EQ(rows[0].note, "Not sent");
    EXPECT_EQ(rows[0].feature, network_feature::title(NetworkFeature::sync));
    // A request to this computer is marked so whatever its outcome.
    EXPECT_EQ(rows[1].note, "This computer only");
    EXPECT_EQ(rows[1].received, "unknown");
    EXPECT_EQ(rows[2].sent, "unknown");
    EXPECT_EQ(rows[2].received, "2.0 KB");
    EXPECT_EQ(rows[2].note, std::nullopt);
    EXPECT_EQ(rows[2].id, log->entries()[2].id);
    EXPECT_TRUE(sheet.canExport());
}

TEST_F(NetworkLogSheetModelTest, ColumnsChoicesAndDates) {
    const auto& columns = NetworkLogSheetModel::columns();
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0], (NetworkLogColumn{"When", 118, false}));
    EXPECT_EQ(columns[2], (NetworkLogColumn{"Address", 0, false}));
    EXPECT_EQ(columns[4], (NetworkLogColumn{"Received", 76, true}));
    const auto choices = NetworkLogSheetModel::filterChoices();
    ASSERT_EQ(choices.size(), 1 + network_feature::allCases().size());
    EXPECT_EQ(choices[0], (NetworkLogFilterChoice{std::nullopt, "All features"}));
    EXPECT_EQ(choices[1].feature, NetworkFeature::aiKey);
    EXPECT_EQ(NetworkLogSheetModel::doneTitle(), "Done");

    // 2025-03-04 15:05 UTC, written as each locale orders month, day and a 12- or 24-hour time.
    const auto date = Instant::fromSecondsSince1970(1741100700);
    EXPECT_EQ(NetworkLogSheetModel::dateText(date, "en_US"), "Mar 4, 3:05\u202FPM");
    EXPECT_EQ(NetworkLogSheetModel::dateText(date, "en_GB"), "4 Mar, 15:05");
    EXPECT_FALSE(NetworkLogSheetModel::dateText(date).empty());
}

} // namespace
} // namespace lumivane
