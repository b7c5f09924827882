#include "core/Library/LibraryWriteCoordinator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace lumivane {
namespace {

using Write = LibraryWriteCoordinator::Write;
using Origin = LibraryWriteCoordinator::Origin;

// Registers an observer for the life of a test.
class Watching {
public:
    explicit Watching(LibraryWriteCoordinator::Observer observer)
        : token_(LibraryWriteCoordinator::addObserver(std::move(observer))) {}
    ~Watching() { LibraryWriteCoordinator::removeObserver(token_); }

private:
    Uuid token_;
};

TEST(LibraryWriteCoordinator, TellsObserversTheStandardisedFileAfterASuccessfulWrite) {
    std::vector<Write> seen;
    Watching watching([&](const Write& write) { seen.push_back(write); });
    const int value = LibraryWriteCoordinator::perform("/lib/a/../b/./meeting.json", Origin::sync, [] { return 7; });
    EXPECT_EQ(value, 7);
    EXPECT_EQ(seen, (std::vector<Write>{{"/lib/b/meeting.json", Origin::sync}}));
}

TEST(LibraryWriteCoordinator, AFailingBodyTellsNobodyAndReleasesTheLock) {
    int calls = 0;
    Watching watching([&](const Write&) { ++calls; });
    EXPECT_THROW(LibraryWriteCoordinator::perform("/lib/x", Origin::app, []() -> int { throw std::runtime_error("disk"); }),
                 std::runtime_error);
    EXPECT_EQ(calls, 0);
    auto other = std::async(std::launch::async, [] { return LibraryWriteCoordinator::withLock([] { return 1; }); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(other.get(), 1);
}

TEST(LibraryWriteCoordinator, NestedWritesTellTheInnerWriteFirst) {
    std::vector<std::string> order;
    Watching watching([&](const Write& write) { order.push_back(write.url.filename().string()); });
    LibraryWriteCoordinator::perform("/lib/outer", Origin::app, [] {
        LibraryWriteCoordinator::perform("/lib/inner", Origin::app, [] {});
    });
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer"}));
}

TEST(LibraryWriteCoordinator, AnObserverMayAddObserversThatHearOnlyLaterWrites) {
    std::vector<Uuid> added;
    int lateCalls = 0;
    Watching watching([&](const Write&) {
        if (added.empty()) added.push_back(LibraryWriteCoordinator::addObserver([&](const Write&) { ++lateCalls; }));
    });
    LibraryWriteCoordinator::perform("/lib/1", Origin::app, [] {});
    EXPECT_EQ(lateCalls, 0);
    LibraryWriteCoordinator::perform("/lib/2", Origin::app, [] {});
    EXPECT_EQ(lateCalls, 1);
    LibraryWriteCoordinator::removeObserver(added.at(0));
    LibraryWriteCoordinator::removeObserver(Uuid::random());
}

TEST(LibraryWriteCoordinator, SerialisesWritersOfOneProcess) {
    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                LibraryWriteCoordinator::withLock([&] {
                    if (++inside > 1) overlapped = true;
                    std::this_thread::yield();
                    --inside;
                });
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(overlapped);
}

} // namespace
} // namespace lumivane
