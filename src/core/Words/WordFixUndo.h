#pragma once

#include "core/base/RawValue.h"
#include "core/base/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumivane {

// One place in one meeting where the user undid a word fix.
struct WordFixUndo {
    enum class Document { transcript, note, myNotes };

    Uuid fix;
    Document doc = Document::transcript;
    std::int64_t at = 0; // transcript: line start in ms; notes: block index
    std::int64_t n = 0;  // which match of the fix at that place, from 0

    bool operator==(const WordFixUndo&) const = default;

    nlohmann::json toJSON() const;
    // Throws JSONDecodingError when one of the four members is missing or malformed.
    static WordFixUndo fromJSON(const nlohmann::json& value);
    // The list under `key` of `object`: absent, null or not an array gives the empty list; an element
    // that does not decode, or has a negative `at` or `n`, is dropped on its own. Never throws.
    static std::vector<WordFixUndo> lenientList(const nlohmann::json& object, std::string_view key);
};

std::string_view rawValue(WordFixUndo::Document document);
template <>
std::optional<WordFixUndo::Document> fromRaw<WordFixUndo::Document>(std::string_view raw);

} // namespace lumivane
