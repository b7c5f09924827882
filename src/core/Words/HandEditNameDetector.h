#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Finds, in one hand edit of a transcript line or a note, one name-like phrase replaced by another,
// to offer as a word fix.
namespace HandEditNameDetector {

struct Edit {
    std::string heardAs; // the phrase before the edit, cleaned
    std::string writeAs; // the phrase that replaced it, cleaned
    bool operator==(const Edit&) const = default;
};

std::optional<Edit> detect(std::string_view oldText, std::string_view newText);
// 1 to 4 words, at most 60 characters, one line, each word's first word character upper case or a number.
bool looksLikeAName(std::string_view phrase);
// "_", a letter, a number, or a character holding a combining mark.
bool isWordCharacter(std::string_view character);

} // namespace HandEditNameDetector
} // namespace lumivane
