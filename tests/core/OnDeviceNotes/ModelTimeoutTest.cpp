#include "core/OnDeviceNotes/OnDeviceModelTimeout.h"
#include "core/concurrency/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

namespace lumivane {
namespace {

using namespace std::chrono_literals;
namespace T = OnDeviceModelTimeout;

void waitForStop(std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, stop, [] { return false; });
}

bool isNotResponding(const std::function<void()>& body) {
    try {
        body();
    } catch (const OnDeviceNoteWriterError& error) {
        return error.errorCase() == OnDeviceNoteWriterError::Case::modelNotResponding;
    }
    return false;
}

// Each look of the watchdog moves the fake clock on by `step`, so minutes pass in milliseconds.
class StreamingTimeout : public ::testing::Test {
protected:
    FakeClock clock;
    Duration started = clock.uptime();
    // While the operation still has marks to beat at, the clock moves on only once it has looked at the
    // time, so a busy machine cannot carry the clock past a mark before the beat.
    std::atomic<bool> watching{false};
    std::atomic<Duration::rep> seen{-1};
    RunContext context = RunContext(clock).with(ModelCallPacing{[this](std::stop_token stop) {
        for (int i = 0; i < 5000 && watching && seen < elapsed().count() && !stop.stop_requested(); ++i)
            std::this_thread::sleep_for(200us);
        clock.advance(5s);
        if (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
    }});

    Duration elapsed() const { return clock.uptime() - started; }

    // An abandoned call keeps running on its own thread; the fixture must outlive it.
    std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
    void TearDown() override {
        for (int i = 0; i < 5000 && running->load() > 0; ++i) std::this_thread::sleep_for(1ms);
    }

    // Beats whenever the fake clock passes the next mark in `marks`, then waits to be stopped.
    std::function<int(const std::function<void()>&, std::stop_token)> beatingAt(std::vector<Duration> marks) {
        watching = !marks.empty();
        return [this, marks, running = running](const std::function<void()>& beat, std::stop_token stop) {
            ++*running;
            for (const auto mark : marks) {
                for (auto now = elapsed(); now < mark; now = elapsed()) {
                    if (stop.stop_requested()) {
                        watching = false;
                        --*running;
                        return 0;
                    }
                    seen = now.count();
                    std::this_thread::sleep_for(200us);
                }
                beat();
            }
            watching = false;
            waitForStop(stop);
            --*running;
            return 0;
        };
    }

    int stream(std::function<int(const std::function<void()>&, std::stop_token)> operation) {
        return T::runStreaming<int>(180s, 90s, 720s, std::move(operation), context);
    }
};

TEST_F(StreamingTimeout, NoFirstOutputWithinTheLimitIsNotResponding) {
    EXPECT_TRUE(isNotResponding([&] { stream(beatingAt({})); }));
    EXPECT_GE(elapsed(), 180s);
    EXPECT_LT(elapsed(), 190s);
}

TEST_F(StreamingTimeout, AStallAfterTheFirstOutputIsNotResponding) {
    EXPECT_TRUE(isNotResponding([&] { stream(beatingAt({100s})); }));
    EXPECT_GE(elapsed(), 190s);
    EXPECT_LT(elapsed(), 200s);
}

TEST_F(StreamingTimeout, TheCeilingHoldsWhileOutputKeepsComing) {
    std::vector<Duration> marks;
    for (auto at = 10s; at < 900s; at += 10s) marks.push_back(at);
    EXPECT_TRUE(isNotResponding([&] { stream(beatingAt(marks)); }));
    EXPECT_GE(elapsed(), 720s);
    EXPECT_LT(elapsed(), 730s);
}

TEST_F(StreamingTimeout, AValueOrAnErrorBeforeTheLimitsPassesThrough) {
    EXPECT_EQ(stream([](const std::function<void()>& beat, std::stop_token) {
                  beat();
                  return 42;
              }),
              42);
    EXPECT_THROW(stream([](const std::function<void()>&, std::stop_token) -> int { throw std::out_of_range("x"); }),
                 std::out_of_range);
}

TEST_F(StreamingTimeout, TheCallerStoppingEndsWithCancellationAndStopsTheCall) {
    auto caller = std::make_shared<std::stop_source>();
    std::atomic<bool> callStopped = false;
    std::jthread stopper([&] {
        while (elapsed() < 30s) std::this_thread::sleep_for(200us);
        caller->request_stop();
    });
    EXPECT_THROW(T::runStreaming<int>(
                     180s, 90s, 720s,
                     [&](const std::function<void()>&, std::stop_token stop) {
                         waitForStop(stop);
                         callStopped = true;
                         return 0;
                     },
                     context.withStopToken(caller->get_token())),
                 CancellationError);
    for (int i = 0; i < 2000 && !callStopped; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(callStopped);
}

TEST(OneReplyTimeout, ALateReplyIsAbandonedWhenTheLimitPasses) {
    FakeClock clock;
    const RunContext context(clock);
    std::jthread mover([&](std::stop_token stop) {
        while (!stop.stop_requested() && clock.sleepers() == 0) std::this_thread::sleep_for(200us);
        clock.advance(60s);
    });
    EXPECT_TRUE(isNotResponding([&] {
        T::run<std::string>(60s, [](std::stop_token stop) { waitForStop(stop); return std::string("late"); }, context);
    }));
    EXPECT_EQ(T::run<std::string>(60s, [](std::stop_token) { return std::string("title"); }, context), "title");
    EXPECT_THROW(T::run<int>(60s, [](std::stop_token) -> int { throw std::logic_error("model"); }, context),
                 std::logic_error);
}

} // namespace
} // namespace lumivane
