#pragma once

#include "core/Transcription/SpeechDeadline.h"
#include "core/base/Uuid.h"

#include <unicode/locid.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lumivane {

// The speech asset inventory's four operations the reservation step needs.
class SpeechLocaleInventory {
public:
    virtual ~SpeechLocaleInventory() = default;
    virtual std::vector<icu::Locale> reservedLocales() = 0;
    virtual int maximumReservedLocales() = 0;
    virtual bool reserve(const icu::Locale& locale) = 0; // throws when the inventory refuses
    virtual bool release(const icu::Locale& locale) = 0;
};

// The on-device recogniser keeps its models on disk and sets no limit: reservations are this process's
// own list.
class SystemSpeechLocaleInventory final : public SpeechLocaleInventory {
public:
    std::vector<icu::Locale> reservedLocales() override;
    int maximumReservedLocales() override;
    bool reserve(const icu::Locale& locale) override;
    bool release(const icu::Locale& locale) override;

private:
    std::mutex mutex_;
    std::vector<icu::Locale> reserved_;
};

// The one place in the process that reserves speech locales. When the inventory is full it releases the
// reservation it saw first among those it may release, never one that live transcription registered.
// Every preparation waits its turn behind one lock that admits callers in arrival order.
class SpeechLocaleReservations {
public:
    SpeechLocaleReservations(std::shared_ptr<SpeechLocaleInventory> inventory, double preparationTimeout);
    static std::shared_ptr<SpeechLocaleReservations> shared();

    // "en-US" and "en_US" are the same locale here.
    static std::string normalizedIdentifier(const icu::Locale& locale);

    Uuid registerLive(const icu::Locale& locale);
    void unregisterLive(const Uuid& id);

    void prepare(const icu::Locale& locale, std::stop_token stop = {});

    // Prepares under the lock and within the time limit, then runs `operation` still holding the lock.
    template <typename T>
    T withPreparedLocale(const icu::Locale& locale, std::function<T(std::stop_token)> operation,
                         std::stop_token stop = {});

    // The order in which reservations were first seen, oldest first (for tests and diagnostics).
    std::vector<std::string> order();

    // Callers waiting for the lock now (for tests and diagnostics).
    std::size_t waiterCount();

    // Seconds a waiter waits for the lock before it gives up.
    static constexpr double lockWaitSeconds = 30;

private:
    Uuid lock(std::stop_token stop);
    void unlock(const Uuid& token);
    void prepareLocked(const icu::Locale& locale, std::stop_token stop);
    void reserveIfNeeded(const icu::Locale& locale, std::stop_token stop, bool& freedSome);
    void writeStartLine();
    void writeEndLine(double startedAt);

    std::shared_ptr<SpeechLocaleInventory> inventory_;
    double preparationTimeout_;

    std::mutex stateMutex_;
    std::vector<std::string> order_;
    std::map<Uuid, icu::Locale> liveLocales_;

    std::mutex lockMutex_;
    std::condition_variable_any lockChanged_;
    std::optional<Uuid> owner_;
    std::deque<Uuid> waiters_;
};

double speechReservationClockSeconds();

template <typename T>
T SpeechLocaleReservations::withPreparedLocale(const icu::Locale& locale, std::function<T(std::stop_token)> operation,
                                               std::stop_token stop) {
    const double startedAt = speechReservationClockSeconds();
    writeStartLine();
    Uuid token;
    try {
        token = lock(stop);
    } catch (...) {
        writeEndLine(startedAt);
        throw;
    }
    // A cancelled caller gives the lock up at once, even while its operation winds down.
    std::stop_callback releaseOnStop(stop, [this, token] { unlock(token); });
    try {
        SpeechDeadline::run<bool>(
            preparationTimeout_, "reservation",
            [this, locale](std::stop_token inner) {
                prepareLocked(locale, inner);
                return true;
            },
            stop);
        T value = operation(stop);
        unlock(token);
        writeEndLine(startedAt);
        return value;
    } catch (...) {
        unlock(token);
        writeEndLine(startedAt);
        throw;
    }
}

} // namespace lumivane
