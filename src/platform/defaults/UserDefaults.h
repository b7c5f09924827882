#pragma once

#include "core/base/Base64.h"
#include "core/base/Instant.h"
#include "core/json/JSONReading.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

// Header-only, so that any module can take a UserDefaults& without linking an implementation.
// The application's settings: one value per dotted key ("folders.sortMode"). Typed reads give
// nothing for an absent key and for a value of any other type, so a damaged or foreign value reads
// as "not set". Any thread may use it.
class UserDefaults {
public:
    using Observer = std::function<void(const std::optional<nlohmann::json>& newValue)>;

    // Keeps one per-key observer registered while it lives; it may outlive the settings.
    class Observation;

    virtual ~UserDefaults() = default;

    // Tells `observer` of every change of `key` made through this object, after it is stored, on the
    // thread that made it. Writing a key its current value again tells nothing.
    [[nodiscard]] Observation observe(std::string_view key, Observer observer);

    virtual std::optional<nlohmann::json> value(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, const nlohmann::json& value) = 0;
    virtual void remove(std::string_view key) = 0;

    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    // Dates are stored as {"$date": seconds since 1970}, apart from plain numbers.
    std::optional<Instant> date(std::string_view key) const;

    void setBoolean(std::string_view key, bool value) { setValue(key, value); }
    void setInteger(std::string_view key, std::int64_t value) { setValue(key, value); }
    void setNumber(std::string_view key, double value) { setValue(key, value); }
    void setString(std::string_view key, std::string_view value) { setValue(key, std::string(value)); }
    void setDate(std::string_view key, Instant value);

    // Bytes are stored as {"$data": base64 text}; anything else reads as none.
    std::optional<std::string> data(std::string_view key) const {
        const auto stored = value(key);
        if (!stored || !stored->is_object() || stored->size() != 1) return std::nullopt;
        const auto member = stored->find("$data");
        if (member == stored->end() || !member->is_string()) return std::nullopt;
        return base64Decoded(member->get<std::string>());
    }
    void setData(std::string_view key, std::string_view bytes) {
        setValue(key, nlohmann::json{{"$data", base64Encoded(bytes)}});
    }

    // The platform's lenient boolean reading: a flag as stored, a number when not zero, a text when
    // it starts with Y, y, T, t or a digit 1 to 9; anything else (or nothing) is false.
    bool booleanReading(std::string_view key) const;

protected:
    // Implementations call this after a write of `key` changed what it holds, outside their own lock.
    void didChange(std::string_view key, const std::optional<nlohmann::json>& newValue) const;

private:
    struct Observers {
        std::mutex mutex;
        std::size_t nextID = 0;
        std::multimap<std::string, std::pair<std::size_t, std::shared_ptr<Observer>>, std::less<>> byKey;
    };
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

class UserDefaults::Observation {
public:
    Observation() = default;
    Observation(std::weak_ptr<Observers> observers, std::string key, std::size_t id)
        : observers_(std::move(observers)), key_(std::move(key)), id_(id) {}
    Observation(Observation&& other) noexcept
        : observers_(std::move(other.observers_)), key_(std::move(other.key_)), id_(other.id_) {
        other.observers_.reset();
    }
    Observation& operator=(Observation&& other) noexcept {
        if (this != &other) {
            cancel();
            observers_ = std::move(other.observers_);
            key_ = std::move(other.key_);
            id_ = other.id_;
            other.observers_.reset();
        }
        return *this;
    }
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation() { cancel(); }

    void cancel() {
        if (auto observers = observers_.lock()) {
            std::lock_guard lock(observers->mutex);
            auto [first, last] = observers->byKey.equal_range(key_);
            for (auto it = first; it != last; ++it) {
                if (it->second.first == id_) {
                    observers->byKey.erase(it);
                    break;
                }
            }
        }
        observers_.reset();
    }

private:
    std::weak_ptr<Observers> observers_;
    std::string key_;
    std::size_t id_ = 0;
};

inline UserDefaults::Observation UserDefaults::observe(std::string_view key, Observer observer) {
    std::lock_guard lock(observers_->mutex);
    const std::size_t id = observers_->nextID++;
    observers_->byKey.emplace(std::string(key),
                              std::make_pair(id, std::make_shared<Observer>(std::move(observer))));
    return Observation(observers_, std::string(key), id);
}

inline void UserDefaults::didChange(std::string_view key, const std::optional<nlohmann::json>& newValue) const {
    // Called without the registry's lock held, so an observer may observe, cancel or write.
    std::vector<std::shared_ptr<Observer>> told;
    {
        std::lock_guard lock(observers_->mutex);
        auto [first, last] = observers_->byKey.equal_range(key);
        for (auto it = first; it != last; ++it)
            told.push_back(it->second.second);
    }
    for (const auto& observer : told)
        (*observer)(newValue);
}

inline bool UserDefaults::booleanReading(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) return false;
    if (stored->is_boolean()) return stored->get<bool>();
    if (stored->is_number()) {
        const double number = stored->get<double>();
        return std::isfinite(number) ? number != 0 : false;
    }
    if (stored->is_string()) {
        const auto& text = stored->get_ref<const std::string&>();
        if (text.empty()) return false;
        const char first = text.front();
        return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
    }
    return false;
}

inline std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_boolean()) return std::nullopt;
    return stored->get<bool>();
}

inline std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) return std::nullopt;
    return jsonInteger(*stored);
}

inline std::optional<double> UserDefaults::number(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) return std::nullopt;
    return jsonNumber(*stored);
}

inline std::optional<std::string> UserDefaults::string(std::string_view key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_string()) return std::nullopt;
    return stored->get<std::string>();
}

inline std::optional<Instant> UserDefaults::date(std::string_view key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_object() || stored->size() != 1) return std::nullopt;
    const auto member = stored->find("$date");
    if (member == stored->end() || !member->is_number()) return std::nullopt;
    const double seconds = member->get<double>();
    if (!std::isfinite(seconds)) return std::nullopt;
    return Instant::fromSecondsSince1970(seconds);
}

inline void UserDefaults::setDate(std::string_view key, Instant value) {
    setValue(key, nlohmann::json{{"$date", value.secondsSince1970()}});
}

} // namespace lumivane
