#include "core/NetworkLog/NetworkLogModel.h"

#include "core/concurrency/ManualMainExecutor.h"
#include "core/concurrency/SerialExecutor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

class NetworkLogModelTest : public ::testing::Test {
protected:
    std::shared_ptr<NetworkLogModel> model(std::optional<std::filesystem::path> root = {}) {
        return NetworkLogModel::make(recorder, std::move(root), std::nullopt, background, main);
    }

    testing::TestEnvironment environment;
    std::shared_ptr<NetworkRecorder> recorder = NetworkRecorder::make();
    std::shared_ptr<SerialExecutor> background = std::make_shared<SerialExecutor>("measure");
    ManualMainExecutor main;
};

TEST_F(NetworkLogModelTest, EmptyLogWithoutLibrary) {
    const auto log = model();
    EXPECT_EQ(log->rowDetail(), "Lumivane has made no requests yet");
    EXPECT_EQ(NetworkLogCopy::counter(std::nullopt, NetworkTotals()), "Uploaded: nothing.");
    EXPECT_NE(NetworkLogCopy::lede().find("for 90 days."), std::string::npos);
}

TEST_F(NetworkLogModelTest, MeasuresTheLibraryOffTheMainThread) {
    testing::writeFile(environment.libraryRoot() / "m" / "meeting.json", std::string(1500, 'x'));
    const auto log = model(environment.libraryRoot());
    int changes = 0;
    log->onChange = [&] { ++changes; };
    log->refresh();
    ASSERT_TRUE(main.runUntil([&] { return log->recordedBytes().has_value(); }, 5s));
    EXPECT_EQ(log->rowDetail(), "Recorded on this computer: 1.5 KB. Uploaded: nothing.");
    EXPECT_GE(changes, 2);
}

TEST_F(NetworkLogModelTest, ADroppedModelDropsItsMeasurement) {
    auto log = model(environment.libraryRoot());
    log->refresh();
    log.reset();
    background->shutdown();
    main.runPending();
}

TEST_F(NetworkLogModelTest, NewestFirstFilterTotalsAndExport) {
    recorder->begin(NetworkFeature::updates, "u.example", std::nullopt).finish(10, NetworkEntry::Outcome::answered);
    recorder->begin(NetworkFeature::aiKey, "api.example", 100).finish(20, NetworkEntry::Outcome::answered);
    recorder->begin(NetworkFeature::aiKey, "localhost", 5).finish(1, NetworkEntry::Outcome::failed);
    const auto log = model();
    ASSERT_EQ(log->entries().size(), 3u);
    EXPECT_EQ(log->entries().front().host, "localhost");
    EXPECT_EQ(log->rowDetail(), "Uploaded: at least 100 bytes.");

    log->setFilter(NetworkFeature::aiKey);
    EXPECT_EQ(log->visible().size(), 2u);
    const auto file = environment.root() / "log.csv";
    ASSERT_TRUE(log->exportCSV(file));
    const auto csv = testing::readFile(file);
    EXPECT_LT(csv.find("api.example"), csv.find("localhost"));
    EXPECT_EQ(csv.find("u.example"), std::string::npos);

    log->setFilter(NetworkFeature::webhook);
    EXPECT_TRUE(log->visible().empty());
    EXPECT_EQ(NetworkLogCopy::totalsLine(NetworkTotals(log->visible())), "0 requests. Sent 0 bytes. Received 0 bytes.");
    EXPECT_FALSE(log->exportCSV(environment.root() / "missing" / "folder" / "log.csv"));

    auto local = log->entries().front();
    EXPECT_EQ(NetworkLogCopy::note(local), "This computer only");
}

} // namespace
} // namespace lumivane
