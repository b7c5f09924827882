#pragma once

#include "core/base/Instant.h"
#include "core/json/JSONReading.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Header-only, so that any module can take a UserDefaults& without linking an implementation.
// The application's settings: one value per dotted key ("folders.sortMode"). Typed reads give
// nothing for an absent key and for a value of any other type, so a damaged or foreign value reads
// as "not set". Any thread may use it.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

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
};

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
