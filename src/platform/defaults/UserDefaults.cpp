#include "platform/defaults/UserDefaults.h"

#include "core/json/JSONReading.h"

#include <cmath>

namespace lumivane {

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_boolean()) return std::nullopt;
    return stored->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) return std::nullopt;
    return jsonInteger(*stored);
}

std::optional<double> UserDefaults::number(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) return std::nullopt;
    return jsonNumber(*stored);
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_string()) return std::nullopt;
    return stored->get<std::string>();
}

std::optional<Instant> UserDefaults::date(std::string_view key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_object() || stored->size() != 1) return std::nullopt;
    const auto member = stored->find("$date");
    if (member == stored->end() || !member->is_number()) return std::nullopt;
    const double seconds = member->get<double>();
    if (!std::isfinite(seconds)) return std::nullopt;
    return Instant::fromSecondsSince1970(seconds);
}

void UserDefaults::setDate(std::string_view key, Instant value) {
    setValue(key, nlohmann::json{{"$date", value.secondsSince1970()}});
}

} // namespace lumivane
