#include "core/concurrency/FakeClock.h"
#include "core/concurrency/ManualMainExecutor.h"
#include "core/concurrency/RunContext.h"
#include "core/concurrency/SystemClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

TEST(SystemClock, UptimeMovesForwardAndWallTimeIsCurrent) {
    auto& clock = SystemClock::shared();
    const auto first = clock.uptime();
    EXPECT_TRUE(clock.sleepFor(2ms));
    EXPECT_GE(clock.uptime() - first, 2ms);
    const double wall = clock.now().secondsSince1970();
    EXPECT_GT(wall, 1'700'000'000.0); // after 2023
}

TEST(SystemClock, StopRequestEndsASleepEarly) {
    std::stop_source stop;
    auto sleeper = std::async(std::launch::async, [&] { return SystemClock::shared().sleepFor(1h, stop.get_token()); });
    std::this_thread::sleep_for(10ms);
    stop.request_stop();
    ASSERT_EQ(sleeper.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(sleeper.get());
}

TEST(SystemClock, AlreadyStoppedOrZeroLengthSleepsReturnAtOnce) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(SystemClock::shared().sleepFor(1h, stop.get_token()));
    EXPECT_TRUE(SystemClock::shared().sleepFor(0ns));
    EXPECT_TRUE(SystemClock::shared().sleepFor(-5s));
}

TEST(FakeClock, SleeperWakesOnlyWhenAdvancedPastItsEnd) {
    FakeClock clock;
    auto sleeper = std::async(std::launch::async, [&] { return clock.sleepFor(10s); });
    while (clock.sleepers() == 0) std::this_thread::yield();
    clock.advance(9s);
    EXPECT_EQ(sleeper.wait_for(20ms), std::future_status::timeout);
    clock.advance(1s);
    ASSERT_EQ(sleeper.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(sleeper.get());
}

TEST(FakeClock, AdvanceMovesWallTimeButSetNowLeavesUptimeAlone) {
    FakeClock clock(Instant::fromSecondsSince1970(1000));
    const auto uptime = clock.uptime();
    clock.advance(1500ms);
    EXPECT_DOUBLE_EQ(clock.now().secondsSince1970(), 1001.5);
    EXPECT_EQ(clock.uptime() - uptime, 1500ms);
    clock.setNow(Instant::fromSecondsSince1970(5));
    EXPECT_EQ(clock.uptime() - uptime, 1500ms);
}

TEST(Deadline, RemainingNeverGoesNegativeAndNeverNeverPasses) {
    FakeClock clock;
    const auto deadline = Deadline::after(clock, 3s);
    EXPECT_EQ(deadline.remaining(clock), 3s);
    clock.advance(5s);
    EXPECT_EQ(deadline.remaining(clock), 0s);
    EXPECT_TRUE(deadline.hasPassed(clock));
    EXPECT_FALSE(Deadline::never().hasPassed(clock));
    EXPECT_EQ(Deadline::never().earlier(deadline), deadline);
}

struct ProgressTag {
    std::string name;
};

TEST(RunContext, ValuesAreScopedToDerivedContexts) {
    FakeClock clock;
    const RunContext outer(clock);
    EXPECT_EQ(outer.get<ProgressTag>(), nullptr);
    const auto inner = outer.with(ProgressTag{"inner"});
    const auto innermost = inner.with(ProgressTag{"innermost"}).with(42);
    ASSERT_NE(inner.get<ProgressTag>(), nullptr);
    EXPECT_EQ(inner.get<ProgressTag>()->name, "inner");
    EXPECT_EQ(innermost.get<ProgressTag>()->name, "innermost");
    EXPECT_EQ(*innermost.get<int>(), 42);
    EXPECT_EQ(inner.get<int>(), nullptr);
    EXPECT_EQ(outer.get<ProgressTag>(), nullptr);
}

TEST(RunContext, DeadlineCutsASleepShortAndOnlyTightens) {
    FakeClock clock;
    const RunContext context = RunContext(clock).withDeadline(Deadline::after(clock, 2s));
    const auto looser = context.withDeadline(Deadline::after(clock, 1h));
    EXPECT_EQ(looser.deadline(), context.deadline());
    auto sleeper = std::async(std::launch::async, [&] { return context.sleepFor(10s); });
    while (clock.sleepers() == 0) std::this_thread::yield();
    clock.advance(2s);
    ASSERT_EQ(sleeper.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(sleeper.get());
    EXPECT_TRUE(context.deadlineHasPassed());
}

TEST(RunContext, CancellingAParentStopsItsLinkedChild) {
    FakeClock clock;
    std::stop_source parent;
    const RunContext run(clock, parent.get_token());
    LinkedStopSource child(run.stopToken());
    const auto childRun = run.withStopToken(child.token());
    EXPECT_NO_THROW(childRun.throwIfCancelled());
    parent.request_stop();
    EXPECT_TRUE(childRun.isCancelled());
    EXPECT_THROW(childRun.throwIfCancelled(), CancellationError);

    std::stop_source other;
    LinkedStopSource alone(other.get_token());
    alone.requestStop();
    EXPECT_FALSE(other.stop_requested());
}

TEST(ManualMainExecutor, RunsWorkPostedFromOtherThreadsOnTheOwner) {
    ManualMainExecutor main;
    std::atomic<bool> ranOnOwner = false;
    std::jthread worker([&] {
        EXPECT_FALSE(main.isCurrent());
        main.post([&] { ranOnOwner = main.isCurrent(); });
    });
    EXPECT_TRUE(main.runUntil([&] { return ranOnOwner.load(); }, 10s));
    EXPECT_FALSE(main.runUntil([] { return false; }, 5ms));
}

} // namespace
} // namespace lumivane
