#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumivane {

// A JSON text or value that does not have the form a record expects. `path` names the member
// ("calendarEvent.startDate"), empty for the whole text.
class JSONDecodingError : public std::runtime_error {
public:
    JSONDecodingError(std::string path, const std::string& description);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Parses one complete JSON text (UTF-8, nothing but whitespace after the value). Throws
// JSONDecodingError when the text is not JSON.
nlohmann::json parseJSONText(std::string_view text);
// The same without throwing: nullopt when the text is not JSON.
std::optional<nlohmann::json> tryParseJSONText(std::string_view text);

// Number readings shared by the records: an integer is a JSON number that is a whole number in range
// (12 and 12.0 both read 12); a number is any JSON number.
std::optional<std::int64_t> jsonInteger(const nlohmann::json& value);
std::optional<double> jsonNumber(const nlohmann::json& value);

// Member-by-member reading of one JSON object, with the errors a strict record reader needs.
// The "optional" readings give nullopt for an absent member or null and throw for a value of the
// wrong type; the plain readings also throw for an absent member or null.
class JSONObjectReader {
public:
    // Throws when `value` is not an object.
    explicit JSONObjectReader(const nlohmann::json& value, std::string path = {});

    const nlohmann::json& object() const { return object_; }
    const std::string& path() const { return path_; }
    std::string pathOf(std::string_view key) const;

    // The member's value, or nullptr when absent.
    const nlohmann::json* find(std::string_view key) const;
    bool isAbsentOrNull(std::string_view key) const;

    std::string string(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    Uuid uuid(std::string_view key) const;
    std::optional<Uuid> optionalUuid(std::string_view key) const;
    Instant date(std::string_view key) const;
    std::optional<Instant> optionalDate(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<bool> optionalBoolean(std::string_view key) const;
    double number(std::string_view key) const;
    std::optional<double> optionalNumber(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    std::optional<std::int64_t> optionalInteger(std::string_view key) const;

    [[noreturn]] void fail(std::string_view key, const std::string& description) const;

private:
    const nlohmann::json& required(std::string_view key) const;

    const nlohmann::json& object_;
    std::string path_;
};

} // namespace lumivane
