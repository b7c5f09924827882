#include "core/json/JSONReading.h"

#include "core/json/ISO8601Date.h"

#include <cmath>
#include <limits>

namespace lumivane {

JSONDecodingError::JSONDecodingError(std::string path, const std::string& description)
    : std::runtime_error(path.empty() ? description : description + " (" + path + ")"), path_(std::move(path)) {}

nlohmann::json parseJSONText(std::string_view text) {
    auto parsed = tryParseJSONText(text);
    if (!parsed) throw JSONDecodingError({}, "The data couldn't be read because it isn't in the correct format.");
    return std::move(*parsed);
}

std::optional<nlohmann::json> tryParseJSONText(std::string_view text) {
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> jsonInteger(const nlohmann::json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || number != std::trunc(number)) return std::nullopt;
        if (number < -9223372036854775808.0 || number >= 9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::optional<double> jsonNumber(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

JSONObjectReader::JSONObjectReader(const nlohmann::json& value, std::string path)
    : object_(value), path_(std::move(path)) {
    if (!value.is_object()) throw JSONDecodingError(path_, "Expected to decode a dictionary but found another value.");
}

std::string JSONObjectReader::pathOf(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

const nlohmann::json* JSONObjectReader::find(std::string_view key) const {
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

bool JSONObjectReader::isAbsentOrNull(std::string_view key) const {
    const auto* value = find(key);
    return value == nullptr || value->is_null();
}

void JSONObjectReader::fail(std::string_view key, const std::string& description) const {
    throw JSONDecodingError(pathOf(key), description);
}

const nlohmann::json& JSONObjectReader::required(std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr) fail(key, "No value associated with key \"" + std::string(key) + "\".");
    if (value->is_null()) fail(key, "Expected a value for key \"" + std::string(key) + "\" but found null.");
    return *value;
}

std::string JSONObjectReader::string(std::string_view key) const {
    const auto& value = required(key);
    if (!value.is_string()) fail(key, "Expected to decode a string but found another value.");
    return value.get<std::string>();
}

std::optional<std::string> JSONObjectReader::optionalString(std::string_view key) const {
    if (isAbsentOrNull(key)) return std::nullopt;
    return string(key);
}

Uuid JSONObjectReader::uuid(std::string_view key) const {
    const auto text = string(key);
    const auto parsed = Uuid::parse(text);
    if (!parsed) fail(key, "Attempted to decode a UUID from an invalid string.");
    return *parsed;
}

std::optional<Uuid> JSONObjectReader::optionalUuid(std::string_view key) const {
    if (isAbsentOrNull(key)) return std::nullopt;
    return uuid(key);
}

Instant JSONObjectReader::date(std::string_view key) const {
    const auto text = string(key);
    const auto parsed = ISO8601Date::parse(text);
    if (!parsed) fail(key, "Expected date string to be ISO8601-formatted.");
    return *parsed;
}

std::optional<Instant> JSONObjectReader::optionalDate(std::string_view key) const {
    if (isAbsentOrNull(key)) return std::nullopt;
    return date(key);
}

bool JSONObjectReader::boolean(std::string_view key) const {
    const auto& value = required(key);
    if (!value.is_boolean()) fail(key, "Expected to decode a boolean but found another value.");
    return value.get<bool>();
}

std::optional<bool> JSONObjectReader::optionalBoolean(std::string_view key) const {
    if (isAbsentOrNull(key)) return std::nullopt;
    return boolean(key);
}

double JSONObjectReader::number(std::string_view key) const {
    const auto value = jsonNumber(required(key));
    if (!value) fail(key, "Expected to decode a number but found another value.");
    return *value;
}

std::optional<double> JSONObjectReader::optionalNumber(std::string_view key) const {
    if (isAbsentOrNull(key)) return std::nullopt;
    return number(key);
}

std::int64_t JSONObjectReader::integer(std::string_view key) const {
    const auto value = jsonInteger(required(key));
    if (!value) fail(key, "Expected to decode an integer but found another value.");
    return *value;
}

std::optional<std::int64_t> JSONObjectReader::optionalInteger(std::string_view key) const {
    if (isAbsentOrNull(key)) return std::nullopt;
    return integer(key);
}

} // namespace lumivane
