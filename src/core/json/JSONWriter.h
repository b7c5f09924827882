#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace lumivane {

// How a JSON text is laid out. The library's files are read by other builds and devices, so the
// bytes are ours to fix: `library()` is the form of every library JSON file (two-space indent,
// `"key" : value`, keys in UTF-8 byte order, "/" not escaped); `compact()` is the plain default form
// (no whitespace, members in the order they were inserted, "/" escaped as "\/").
struct JSONWriteOptions {
    bool prettyPrinted = true;
    bool sortedKeys = true;
    bool escapeSlashes = false;

    static JSONWriteOptions library() { return {}; }
    static JSONWriteOptions compact() { return {false, false, true}; }
};

// The project's one JSON writer. Numbers: integers as written; a floating-point value that is a whole
// number within ±2^53 without a fraction ("12"), any other in its shortest round-trip form; NaN and
// infinities, which JSON cannot hold, throw std::invalid_argument. Strings: UTF-8 passed through,
// `"` and `\` escaped, control characters as \b \f \n \r \t or \u00XX. Empty arrays and objects are
// written as [] and {}. No newline follows the last byte.
std::string writeJSON(const nlohmann::json& value, const JSONWriteOptions& options = JSONWriteOptions::library());
std::string writeJSON(const nlohmann::ordered_json& value, const JSONWriteOptions& options = JSONWriteOptions::library());

// A JSON string literal for `text`, quotes included, escaped as writeJSON does.
std::string quotedJSONString(std::string_view text, bool escapeSlashes = false);

} // namespace lumivane
