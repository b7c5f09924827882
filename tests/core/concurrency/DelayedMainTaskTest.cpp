#include "core/concurrency/DelayedMainTask.h"
#include "core/concurrency/FakeClock.h"
#include "core/concurrency/ManualMainExecutor.h"
#include "core/concurrency/NotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

TEST(DelayedMainTask, RunsOnTheMainThreadAfterTheDelayUnlessCancelled)
{
    ManualMainExecutor main;
    FakeClock clock;
    int ran = 0;
    DelayedMainTask task(clock, main, 500ms, [&] {
        EXPECT_TRUE(main.isCurrent());
        ++ran;
    });
    clock.advance(499ms);
    main.runPending();
    EXPECT_EQ(ran, 0);
    clock.advance(1ms);
    ASSERT_TRUE(main.runUntil([&] { return ran == 1; }, 5s));

    // The wake-up is already queued when the task is cancelled: it still never runs.
    int late = 0;
    auto cancelled = std::make_unique<DelayedMainTask>(clock, main, 10ms, [&] { ++late; });
    clock.advance(10ms);
    std::this_thread::sleep_for(50ms);
    cancelled->cancel();
    main.runPending();
    EXPECT_EQ(late, 0);
    cancelled.reset();
}

TEST(NotificationCenter, DeliversOnTheMainThreadToObserversOfThatName)
{
    ManualMainExecutor main;
    NotificationCenter center(main);
    std::vector<std::string> heard;
    const auto first = center.addObserver("a", [&] { heard.push_back("first"); });
    center.addObserver("a", [&] { heard.push_back("second"); });
    center.addObserver("b", [&] { heard.push_back("other"); });
    std::thread([&] { center.post("a"); }).join();
    EXPECT_TRUE(heard.empty());
    main.runPending();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    center.removeObserver(first);
    center.post("a");
    EXPECT_EQ(heard.back(), "second");
    EXPECT_EQ(heard.size(), 3u);
}

} // namespace
} // namespace lumivane
