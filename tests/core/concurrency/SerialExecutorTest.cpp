#include "core/concurrency/SerialExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace lumivane {
namespace {

TEST(SerialExecutor, RunsWorkInPostingOrderOnOneThread) {
    std::vector<int> order;
    std::thread::id workerId;
    std::atomic<bool> sameThread = true;
    {
        SerialExecutor executor("order");
        for (int i = 0; i < 200; ++i) {
            executor.post([&, i] {
                if (i == 0) workerId = std::this_thread::get_id();
                if (std::this_thread::get_id() != workerId) sameThread = false;
                order.push_back(i);
            });
        }
    } // destruction drains the queue
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(sameThread);
    EXPECT_NE(workerId, std::this_thread::get_id());
}

TEST(SerialExecutor, WorkFromManyThreadsNeverOverlaps) {
    SerialExecutor executor("overlap");
    std::atomic<int> inside = 0;
    std::atomic<int> maxInside = 0;
    int counter = 0; // deliberately unsynchronised: only the executor touches it
    std::vector<std::thread> posters;
    for (int t = 0; t < 8; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                executor.post([&] {
                    const int now = ++inside;
                    maxInside = std::max(maxInside.load(), now);
                    ++counter;
                    --inside;
                });
            }
        });
    }
    for (auto& poster : posters) poster.join();
    EXPECT_EQ(executor.sync([&] { return counter; }), 2000);
    EXPECT_EQ(maxInside.load(), 1);
}

TEST(SerialExecutor, SubmitCarriesResultsAndExceptions) {
    SerialExecutor executor;
    EXPECT_EQ(executor.submit([] { return 41 + 1; }).get(), 42);
    auto failing = executor.submit([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
    // The executor survives a failed item.
    EXPECT_EQ(executor.submit([] { return std::string("still here"); }).get(), "still here");
}

TEST(SerialExecutor, SyncFromItsOwnThreadRunsInline) {
    SerialExecutor executor;
    const int result = executor.sync([&] {
        EXPECT_TRUE(executor.isCurrent());
        return executor.sync([] { return 7; }); // would deadlock if it queued
    });
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(executor.isCurrent());
}

TEST(SerialExecutor, PostAfterShutdownIsIgnored) {
    SerialExecutor executor;
    std::atomic<int> ran = 0;
    executor.post([&] { ++ran; });
    executor.shutdown();
    executor.post([&] { ++ran; });
    executor.shutdown();
    EXPECT_EQ(ran.load(), 1);
}

} // namespace
} // namespace lumivane
