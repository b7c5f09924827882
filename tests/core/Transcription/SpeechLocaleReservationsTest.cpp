#include "core/Transcription/SpeechLocaleReservations.h"

#include "core/Transcription/AppleSpeechTranscriberError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumivane {
namespace {

// Waits (bounded) until `done` holds.
template <typename Predicate>
bool eventually(Predicate done) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// An inventory with a limit, counting calls; `reserveFailures` makes that many reserve() calls throw.
class CountingInventory final : public SpeechLocaleInventory {
public:
    std::mutex mutex;
    std::vector<icu::Locale> reserved;
    int maximum = 3;
    int reserveFailures = 0;
    std::vector<std::string> calls;

    std::vector<icu::Locale> reservedLocales() override {
        std::lock_guard lock(mutex);
        return reserved;
    }
    int maximumReservedLocales() override { return maximum; }
    bool reserve(const icu::Locale& locale) override {
        std::lock_guard lock(mutex);
        calls.push_back(std::string("reserve ") + locale.getName());
        if (reserveFailures > 0) {
            --reserveFailures;
            throw std::runtime_error("refused");
        }
        reserved.push_back(locale);
        return true;
    }
    bool release(const icu::Locale& locale) override {
        std::lock_guard lock(mutex);
        calls.push_back(std::string("release ") + locale.getName());
        std::erase_if(reserved, [&](const icu::Locale& entry) { return entry == locale; });
        return true;
    }
};

TEST(SpeechLocaleReservations, AReservedLocaleWrittenAnotherWayNeedsNoCall) {
    auto inventory = std::make_shared<CountingInventory>();
    inventory->reserved = {icu::Locale("en_US")};
    SpeechLocaleReservations reservations(inventory, 30);
    reservations.prepare(icu::Locale("en-US"));
    EXPECT_TRUE(inventory->calls.empty());
}

TEST(SpeechLocaleReservations, WhenFullTheOldestReleasableLocaleGoesAndLiveOnesStay) {
    auto inventory = std::make_shared<CountingInventory>();
    inventory->reserved = {icu::Locale("fr_FR"), icu::Locale("de_DE"), icu::Locale("es_ES")};
    SpeechLocaleReservations reservations(inventory, 30);
    reservations.registerLive(icu::Locale("es_ES"));
    reservations.prepare(icu::Locale("it_IT"));
    EXPECT_EQ(inventory->calls, (std::vector<std::string>{"release fr_FR", "reserve it_IT"}));
    EXPECT_EQ(reservations.order(), (std::vector<std::string>{"de_DE", "es_ES", "it_IT"}));
    // Preparing a reserved locale again does not make it newer: it is still the first to go.
    reservations.prepare(icu::Locale("de_DE"));
    reservations.prepare(icu::Locale("pt_BR"));
    EXPECT_EQ(inventory->calls.back(), "reserve pt_BR");
    EXPECT_EQ(inventory->calls[inventory->calls.size() - 2], "release de_DE");
}

TEST(SpeechLocaleReservations, NothingReleasableFailsWithoutPromisingARetry) {
    auto inventory = std::make_shared<CountingInventory>();
    inventory->maximum = 1;
    inventory->reserved = {icu::Locale("fr_FR")};
    SpeechLocaleReservations reservations(inventory, 30);
    reservations.registerLive(icu::Locale("fr_FR"));
    try {
        reservations.prepare(icu::Locale("it_IT"));
        FAIL();
    } catch (const AppleSpeechTranscriberError& error) {
        EXPECT_EQ(error.errorCase(), AppleSpeechTranscriberError::Case::languagesFull);
        EXPECT_FALSE(error.freedSome());
    }
    EXPECT_TRUE(inventory->calls.empty());
}

TEST(SpeechLocaleReservations, AReservationThatFailsOnceSucceedsOnTheRetry) {
    auto inventory = std::make_shared<CountingInventory>();
    inventory->reserveFailures = 1;
    SpeechLocaleReservations reservations(inventory, 30);
    EXPECT_NO_THROW(reservations.prepare(icu::Locale("en_US")));
    EXPECT_EQ(reservations.order(), std::vector<std::string>{"en_US"});
}

TEST(SpeechLocaleReservations, CallersGetTheLockInArrivalOrderAndAFailingOperationReleasesIt) {
    auto inventory = std::make_shared<CountingInventory>();
    SpeechLocaleReservations reservations(inventory, 30);
    std::mutex mutex;
    std::vector<int> ran;
    std::atomic<bool> release{false};
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        reservations.withPreparedLocale<int>(icu::Locale("en_US"), [&](std::stop_token) {
            holding = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::lock_guard lock(mutex);
            ran.push_back(0);
            return 0;
        });
    });
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    std::vector<std::thread> waiters;
    for (int i = 1; i <= 3; ++i) {
        waiters.emplace_back([&, i] {
            try {
                reservations.withPreparedLocale<int>(icu::Locale("en_US"), [&, i](std::stop_token) -> int {
                    {
                        std::lock_guard lock(mutex);
                        ran.push_back(i);
                    }
                    if (i == 2) throw std::runtime_error("operation failed");
                    return i;
                });
            } catch (const std::runtime_error&) {
            }
        });
        ASSERT_TRUE(eventually([&] { return reservations.waiterCount() == std::size_t(i); })); // arrive in order
    }
    release = true;
    holder.join();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
}

TEST(SpeechLocaleReservations, ACancelledWaiterLeavesTheQueueAndOthersKeepTheirPlace) {
    auto inventory = std::make_shared<CountingInventory>();
    SpeechLocaleReservations reservations(inventory, 30);
    std::atomic<bool> release{false};
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        reservations.withPreparedLocale<int>(icu::Locale("en_US"), [&](std::stop_token) {
            holding = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 0;
        });
    });
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    std::stop_source cancel;
    std::atomic<bool> cancelled{false};
    std::thread waiter([&] {
        try {
            reservations.prepare(icu::Locale("en_US"), cancel.get_token());
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    ASSERT_TRUE(eventually([&] { return reservations.waiterCount() == 1; }));
    cancel.request_stop();
    waiter.join();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(reservations.waiterCount(), 0u);
    release = true;
    holder.join();
    EXPECT_NO_THROW(reservations.prepare(icu::Locale("en_US"))); // the lock is free again
}

} // namespace
} // namespace lumivane
