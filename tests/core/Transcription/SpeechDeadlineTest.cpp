#include "core/Transcription/SpeechDeadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

// A step that ignores stop requests and returns only when the test lets it, so no thread outlives the test.
struct StubbornStep {
    std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    std::shared_ptr<std::atomic<bool>> sawStop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::promise<void>> finished = std::make_shared<std::promise<void>>();

    std::function<int(std::stop_token)> operation() const {
        return [released = released, sawStop = sawStop, finished = finished](std::stop_token stop) {
            std::stop_callback noted(stop, [sawStop] { *sawStop = true; });
            released.wait_for(30s);
            finished->set_value();
            return 99;
        };
    }
    void finish() const {
        release->set_value();
        finished->get_future().wait_for(30s);
    }
};

TEST(SpeechDeadline, AQuickStepGivesItsValue) {
    EXPECT_EQ(SpeechDeadline::run<int>(60, "reservation", [](std::stop_token) { return 7; }), 7);
}

TEST(SpeechDeadline, AStepErrorReachesTheCaller) {
    EXPECT_THROW(SpeechDeadline::run<int>(60, "reservation",
                                          [](std::stop_token) -> int { throw std::invalid_argument("bad"); }),
                 std::invalid_argument);
}

TEST(SpeechDeadline, AStalledStepEndsInExceededAndIsAskedToStop) {
    StubbornStep step;
    try {
        SpeechDeadline::run<int>(0.2, "voice-finish", step.operation());
        ADD_FAILURE() << "expected a deadline error";
    } catch (const SpeechDeadlineError& error) {
        EXPECT_EQ(error.stage(), "voice-finish");
        EXPECT_EQ(error, SpeechDeadlineError("voice-finish"));
    }
    step.finish(); // the step's thread may only start after the deadline passed
    EXPECT_TRUE(*step.sawStop);
}

TEST(SpeechDeadline, NegativeSecondsReportTheDeadlineAtOnce) {
    StubbornStep step;
    EXPECT_THROW(SpeechDeadline::run<int>(-5, "reservation", step.operation()), SpeechDeadlineError);
    step.finish();
}

TEST(SpeechDeadline, AnAlreadyCancelledCallerFailsWithCancellation) {
    StubbornStep step;
    std::stop_source caller;
    caller.request_stop();
    EXPECT_THROW(SpeechDeadline::run<int>(60, "reservation", step.operation(), caller.get_token()), CancellationError);
    step.finish();
    EXPECT_TRUE(*step.sawStop);
}

TEST(SpeechDeadline, CancellingTheCallerWhileWaitingEndsTheWait) {
    StubbornStep step;
    std::stop_source caller;
    auto waiting = std::async(std::launch::async, [&] {
        return SpeechDeadline::run<int>(3600, "analysis-stall", step.operation(), caller.get_token());
    });
    std::this_thread::sleep_for(20ms);
    caller.request_stop();
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    EXPECT_THROW(waiting.get(), CancellationError);
    step.finish();
}

// A ticker whose clock moves by a fixed amount per reading and counts its sleeps.
SpeechDeadlineTicker steppingTicker(double perReading, std::shared_ptr<std::atomic<int>> sleeps) {
    auto clock = std::make_shared<std::atomic<long long>>(0);
    return SpeechDeadlineTicker{
        [clock, perReading] { return static_cast<double>(clock->fetch_add(1) + 1) * perReading; },
        [sleeps](double, std::stop_token stop) {
            throwIfCancelled(stop);
            ++*sleeps;
        }};
}

TEST(SpeechDeadline, AwakeDeadlineCountsAtMostOneTickPerLongGap) {
    StubbornStep step;
    auto sleeps = std::make_shared<std::atomic<int>>(0);
    EXPECT_THROW(SpeechDeadline::runAwake<int>(5, "analysis-stall", 1, steppingTicker(100, sleeps), step.operation()),
                 SpeechDeadlineError);
    EXPECT_EQ(sleeps->load(), 5);
    step.finish();
}

TEST(SpeechDeadline, AwakeDeadlineIgnoresAClockGoingBackwards) {
    auto sleeps = std::make_shared<std::atomic<int>>(0);
    auto clock = std::make_shared<std::atomic<int>>(0);
    // Readings 0, then -1, -2, ... for ten sleeps, then forward in steps of half a second.
    SpeechDeadlineTicker ticker{[clock] {
                                    const int n = clock->fetch_add(1);
                                    return n <= 10 ? -static_cast<double>(n) : -10.0 + (n - 10) * 0.5;
                                },
                                [sleeps](double, std::stop_token stop) {
                                    throwIfCancelled(stop);
                                    ++*sleeps;
                                }};
    StubbornStep step;
    EXPECT_THROW(SpeechDeadline::runAwake<int>(2, "analysis-stall", 1, ticker, step.operation()), SpeechDeadlineError);
    EXPECT_EQ(sleeps->load(), 14); // ten backward readings add nothing, then four half seconds
    step.finish();
}

TEST(SpeechDeadline, AwakeDeadlineOfZeroIsReportedWithoutSleeping) {
    auto sleeps = std::make_shared<std::atomic<int>>(0);
    StubbornStep step;
    EXPECT_THROW(SpeechDeadline::runAwake<int>(0, "analysis-stall", 1, steppingTicker(1, sleeps), step.operation()),
                 SpeechDeadlineError);
    EXPECT_EQ(sleeps->load(), 0);
    step.finish();
}

TEST(SpeechDeadline, AwakeStepThatFinishesWins) {
    EXPECT_EQ(SpeechDeadline::runAwake<int>(300, "analysis-stall", 5, SpeechDeadlineTicker::live(),
                                            [](std::stop_token) { return 3; }),
              3);
}

TEST(SpeechDeadlineDeathTest, AwakeRefusesBadArguments) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto op = [](std::stop_token) { return 1; };
    EXPECT_DEATH(SpeechDeadline::runAwake<int>(5, "s", 0, SpeechDeadlineTicker::live(), op), "tick");
    EXPECT_DEATH(SpeechDeadline::runAwake<int>(-1, "s", 1, SpeechDeadlineTicker::live(), op), "seconds");
    EXPECT_DEATH(SpeechDeadline::runAwake<int>(INFINITY, "s", 1, SpeechDeadlineTicker::live(), op), "seconds");
    EXPECT_DEATH(SpeechDeadline::runAwake<int>(NAN, "s", 1, SpeechDeadlineTicker::live(), op), "seconds");
}

TEST(SpeechDeadline, MessageNamesTheStage) {
    EXPECT_STREQ(SpeechDeadlineError("analysis-stall").what(),
                 "Local speech transcription timed out during analysis-stall. The recording is safe; try again.");
}

} // namespace
} // namespace lumivane
