#include "core/Transcription/SpeechLocaleReservations.h"

#include "core/Processing/ProcessingDiagnostics.h"
#include "core/Transcription/AppleSpeechTranscriberError.h"
#include "core/Transcription/WhisperCLIError.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace lumivane {

double speechReservationClockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<icu::Locale> SystemSpeechLocaleInventory::reservedLocales() {
    std::lock_guard lock(mutex_);
    return reserved_;
}

int SystemSpeechLocaleInventory::maximumReservedLocales() { return INT_MAX; }

bool SystemSpeechLocaleInventory::reserve(const icu::Locale& locale) {
    std::lock_guard lock(mutex_);
    reserved_.push_back(locale);
    return true;
}

bool SystemSpeechLocaleInventory::release(const icu::Locale& locale) {
    std::lock_guard lock(mutex_);
    const auto id = SpeechLocaleReservations::normalizedIdentifier(locale);
    std::erase_if(reserved_, [&](const icu::Locale& entry) {
        return SpeechLocaleReservations::normalizedIdentifier(entry) == id;
    });
    return true;
}

SpeechLocaleReservations::SpeechLocaleReservations(std::shared_ptr<SpeechLocaleInventory> inventory,
                                                   double preparationTimeout)
    : inventory_(std::move(inventory)), preparationTimeout_(preparationTimeout) {}

std::shared_ptr<SpeechLocaleReservations> SpeechLocaleReservations::shared() {
    static const auto instance =
        std::make_shared<SpeechLocaleReservations>(std::make_shared<SystemSpeechLocaleInventory>(), 30.0);
    return instance;
}

std::string SpeechLocaleReservations::normalizedIdentifier(const icu::Locale& locale) {
    std::string identifier = locale.getName();
    std::replace(identifier.begin(), identifier.end(), '-', '_');
    return icu::Locale(identifier.c_str()).getName();
}

Uuid SpeechLocaleReservations::registerLive(const icu::Locale& locale) {
    const auto id = Uuid::random();
    std::lock_guard lock(stateMutex_);
    liveLocales_.emplace(id, locale);
    return id;
}

void SpeechLocaleReservations::unregisterLive(const Uuid& id) {
    std::lock_guard lock(stateMutex_);
    liveLocales_.erase(id);
}

std::vector<std::string> SpeechLocaleReservations::order() {
    std::lock_guard lock(stateMutex_);
    return order_;
}

std::size_t SpeechLocaleReservations::waiterCount() {
    std::lock_guard guard(lockMutex_);
    return waiters_.size();
}

Uuid SpeechLocaleReservations::lock(std::stop_token stop) {
    throwIfCancelled(stop);
    const auto token = Uuid::random();
    std::unique_lock guard(lockMutex_);
    if (!owner_) {
        owner_ = token;
        return token;
    }
    waiters_.push_back(token);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                  std::chrono::duration<double>(lockWaitSeconds));
    const bool granted = lockChanged_.wait_until(guard, stop, deadline, [&] { return owner_ == token; });
    if (granted) {
        if (stop.stop_requested()) {
            guard.unlock();
            unlock(token); // pass it on at once
            throw CancellationError();
        }
        return token;
    }
    std::erase(waiters_, token);
    if (stop.stop_requested()) throw CancellationError();
    throw SpeechDeadlineError("reservation-lock");
}

void SpeechLocaleReservations::unlock(const Uuid& token) {
    {
        std::lock_guard guard(lockMutex_);
        if (owner_ != token) return;
        if (waiters_.empty()) {
            owner_.reset();
        } else {
            // The longest waiter owns the lock before it runs again: nobody can overtake it.
            owner_ = waiters_.front();
            waiters_.pop_front();
        }
    }
    lockChanged_.notify_all();
}

void SpeechLocaleReservations::prepare(const icu::Locale& locale, std::stop_token stop) {
    const auto token = lock(stop);
    try {
        SpeechDeadline::run<bool>(
            preparationTimeout_, "reservation",
            [this, locale](std::stop_token inner) {
                prepareLocked(locale, inner);
                return true;
            },
            stop);
    } catch (...) {
        unlock(token);
        throw;
    }
    unlock(token);
}

void SpeechLocaleReservations::prepareLocked(const icu::Locale& locale, std::stop_token stop) {
    bool freedSome = false;
    try {
        reserveIfNeeded(locale, stop, freedSome);
        return;
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (...) {
    }
    try {
        reserveIfNeeded(locale, stop, freedSome);
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (...) {
        throw AppleSpeechTranscriberError::languagesFull(freedSome);
    }
}

void SpeechLocaleReservations::reserveIfNeeded(const icu::Locale& locale, std::stop_token stop, bool& freedSome) {
    throwIfCancelled(stop);
    auto reserved = inventory_->reservedLocales();
    throwIfCancelled(stop);
    const auto requested = normalizedIdentifier(locale);
    {
        std::lock_guard lock(stateMutex_);
        for (const auto& entry : reserved) {
            const auto id = normalizedIdentifier(entry);
            if (std::find(order_.begin(), order_.end(), id) == order_.end()) order_.push_back(id);
        }
    }
    for (const auto& entry : reserved) {
        if (normalizedIdentifier(entry) == requested) return; // already reserved; keeps its place in the order
    }
    const int maximum = inventory_->maximumReservedLocales();
    throwIfCancelled(stop);
    while (int(reserved.size()) >= maximum) {
        std::optional<icu::Locale> victim;
        {
            std::lock_guard lock(stateMutex_);
            std::vector<std::string> live;
            for (const auto& [id, liveLocale] : liveLocales_) live.push_back(normalizedIdentifier(liveLocale));
            std::size_t bestRank = SIZE_MAX;
            bool found = false;
            for (const auto& candidate : reserved) {
                const auto id = normalizedIdentifier(candidate);
                if (id == requested || std::find(live.begin(), live.end(), id) != live.end()) continue;
                const auto at = std::find(order_.begin(), order_.end(), id);
                const std::size_t rank = at == order_.end() ? order_.size() : std::size_t(at - order_.begin());
                if (!found || rank < bestRank) {
                    bestRank = rank;
                    victim = candidate;
                    found = true;
                }
            }
        }
        if (!victim) throw AppleSpeechTranscriberError::languagesFull(freedSome);
        inventory_->release(*victim);
        freedSome = true;
        throwIfCancelled(stop);
        const auto victimID = normalizedIdentifier(*victim);
        std::erase_if(reserved, [&](const icu::Locale& entry) { return normalizedIdentifier(entry) == victimID; });
        std::lock_guard lock(stateMutex_);
        std::erase(order_, victimID);
    }
    inventory_->reserve(locale);
    throwIfCancelled(stop);
    std::lock_guard lock(stateMutex_);
    order_.push_back(requested);
}

void SpeechLocaleReservations::writeStartLine() {
    if (ProcessingDiagnostics::isSet()) ProcessingDiagnostics::send("transcription reservation start");
}

void SpeechLocaleReservations::writeEndLine(double startedAt) {
    if (ProcessingDiagnostics::isSet()) {
        ProcessingDiagnostics::send("transcription reservation end elapsed=" +
                                    shortestDecimal(speechReservationClockSeconds() - startedAt));
    }
}

} // namespace lumivane
