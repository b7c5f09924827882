#include "app/SystemBusyMarker.h"
#include "core/concurrency/FakeClock.h"
#include "core/concurrency/ManualMainExecutor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumivane {
namespace {

using namespace std::chrono_literals;
using testing::TestEnvironment;

class BusyMarkerTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    FakeClock clock;
    ManualMainExecutor main;
    std::function<void()> terminate;
    std::filesystem::path file = environment.cacheHome() / "org.lumivane.busy";

    std::unique_ptr<SystemBusyMarker> makeMarker(Duration grace = 3s) {
        return std::make_unique<SystemBusyMarker>(
            file, 30s, grace, [this] { return clock.now(); }, clock, main,
            [this](std::function<void()> handler) { terminate = std::move(handler); });
    }

    bool exists() const {
        struct stat status {};
        return ::lstat(file.c_str(), &status) == 0;
    }
    double modified() const {
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0)
            return -1;
        return static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 1e9;
    }
    bool waitFor(const std::function<bool()>& condition) { return main.runUntil(condition, 5s); }
    // Until `count` timers sleep on the fake clock, so an advance reaches all of them.
    bool waitForSleepers(int count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (clock.sleepers() != count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

TEST_F(BusyMarkerTest, BusyCreatesAnEmptyFileStampedNowInAMissingFolder) {
    std::filesystem::remove_all(environment.cacheHome());
    auto marker = makeMarker();
    marker->setBusy(true);
    ASSERT_TRUE(exists());
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_NEAR(modified(), clock.now().secondsSince1970(), 0.01);
}

TEST_F(BusyMarkerTest, TwoBusyCallsTouchOnceAndKeepOneRenewal) {
    auto marker = makeMarker();
    marker->setBusy(true);
    const double first = modified();
    clock.setNow(clock.now() + 5);
    marker->setBusy(true);
    EXPECT_NEAR(modified(), first, 0.01);
    ASSERT_TRUE(waitForSleepers(1));
    EXPECT_EQ(clock.sleepers(), 1);
}

TEST_F(BusyMarkerTest, TheFileIsRenewedEveryThirtySeconds) {
    auto marker = makeMarker();
    marker->setBusy(true);
    ASSERT_TRUE(waitForSleepers(1));
    clock.advance(30s);
    const double expected = clock.now().secondsSince1970();
    ASSERT_TRUE(waitFor([&] { return std::abs(modified() - expected) < 0.01; }));
    ASSERT_TRUE(waitForSleepers(1));
    clock.advance(30s);
    const double next = clock.now().secondsSince1970();
    EXPECT_TRUE(waitFor([&] { return std::abs(modified() - next) < 0.01; }));
}

TEST_F(BusyMarkerTest, TheFileGoesThreeSecondsAfterTheFirstIdleCall) {
    auto marker = makeMarker();
    marker->setBusy(true);
    marker->setBusy(false);
    ASSERT_TRUE(waitForSleepers(2));
    clock.advance(2s);
    marker->setBusy(false); // a second call does not restart the grace
    main.runPending();
    EXPECT_TRUE(exists());
    EXPECT_EQ(clock.sleepers(), 2);
    clock.advance(1s);
    EXPECT_TRUE(waitFor([&] { return !exists(); }));
    EXPECT_FALSE(marker->isBusy());
}

TEST_F(BusyMarkerTest, WorkAgainWithinTheGraceKeepsTheFile) {
    auto marker = makeMarker();
    marker->setBusy(true);
    marker->setBusy(false);
    marker->setBusy(true);
    // The cancelled grace task is gone; only the renewal sleeps.
    ASSERT_TRUE(waitForSleepers(1));
    clock.advance(10s);
    main.runPending();
    EXPECT_TRUE(exists());
    EXPECT_TRUE(marker->isBusy());
}

TEST_F(BusyMarkerTest, IdleWhileOffRemovesAFileLeftByAnEarlierRun) {
    testing::writeFile(file, "");
    auto marker = makeMarker();
    marker->setBusy(false);
    EXPECT_FALSE(exists());
}

TEST_F(BusyMarkerTest, ZeroGraceRemovesAtOnce) {
    auto marker = makeMarker(0s);
    marker->setBusy(true);
    marker->setBusy(false);
    EXPECT_FALSE(exists());
}

TEST_F(BusyMarkerTest, ANonEmptyFileIsEmptiedAndALinkIsNeverFollowed) {
    testing::writeFile(file, "left over");
    auto marker = makeMarker();
    marker->setBusy(true);
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    marker->end();

    const auto target = environment.root() / "elsewhere.txt";
    testing::writeFile(target, "keep me");
    std::filesystem::create_symlink(target, file);
    auto second = makeMarker();
    second->setBusy(true);
    EXPECT_EQ(testing::readFile(target), "keep me");
}

TEST_F(BusyMarkerTest, AfterTerminationNothingIsWrittenAgain) {
    auto marker = makeMarker();
    marker->setBusy(true);
    ASSERT_TRUE(terminate);
    terminate();
    EXPECT_FALSE(exists());
    EXPECT_TRUE(marker->hasEnded());
    marker->setBusy(true);
    marker->touch();
    EXPECT_FALSE(exists());
}

TEST_F(BusyMarkerTest, TheTerminationHandlerOutlivesTheMarkerSafely) {
    auto marker = makeMarker();
    marker->setBusy(true);
    marker.reset();
    terminate();
    // Dropping the marker leaves the file; only a switch-off removes it.
    EXPECT_TRUE(exists());
}

TEST(BusyMarkerForThisMac, TestProcessesGetNoMarker) {
    TestEnvironment environment;
    FakeClock clock;
    ManualMainExecutor main;
    EXPECT_EQ(SystemBusyMarker::forThisMac(clock, main, {}, {{"LUMIVANE_TEST_PROCESS", "1"}}, "lumivane"), nullptr);
    EXPECT_EQ(SystemBusyMarker::forThisMac(clock, main, {}, {{"GTEST_OUTPUT", "xml"}}, "lumivane"), nullptr);
    EXPECT_EQ(SystemBusyMarker::forThisMac(clock, main, {}, {}, "app_tests"), nullptr);
    auto marker = SystemBusyMarker::forThisMac(clock, main, {}, {{"HOME", "/home/someone"}}, "lumivane");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->url(), environment.cacheHome() / "org.lumivane.busy");
}

TEST(BusyMarkerWork, CountsAsBusyTable) {
    struct Case {
        RecordingPhase phase;
        bool processing, enhancing, polishing;
        std::int64_t holds;
        bool busy;
    };
    const std::vector<Case> cases{
        {RecordingPhase::idle(), false, false, false, 0, false},
        {RecordingPhase::failed("x"), false, false, false, 0, false},
        {RecordingPhase::stopFailed("x"), false, false, false, 0, true},
        {RecordingPhase::preparing(), false, false, false, 0, true},
        {RecordingPhase::recording(), false, false, false, 0, true},
        {RecordingPhase::paused(), false, false, false, 0, true},
        {RecordingPhase::stopping(), false, false, false, 0, true},
        {RecordingPhase::idle(), true, false, false, 0, true},
        {RecordingPhase::idle(), false, true, false, 0, true},
        {RecordingPhase::idle(), false, false, true, 0, true},
        {RecordingPhase::idle(), false, false, false, 1, true},
    };
    for (const auto& c : cases) {
        BusyMarkerWork work{c.phase, c.processing, c.enhancing, c.polishing, c.holds};
        EXPECT_EQ(work.countsAsBusy(), c.busy) << static_cast<int>(c.phase.kind());
    }
}

} // namespace
} // namespace lumivane
