#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Splits the text of a JSON object into its top-level members without decoding the values, so a
// rewrite can carry members it does not know over byte for byte. Lenient on text that is not valid
// JSON; callers that need validity check the result with a full parse.
struct JSONTopLevelMembers {
    struct Member {
        std::string key;       // decoded name
        std::string keyToken;  // the name as written, quotes and escapes included
        std::string valueText; // the value as written, without surrounding whitespace
        bool operator==(const Member&) const = default;
    };

    // The members in text order, duplicates included; nothing when the text is not an object the
    // scanner accepts. Never reads past the end of `data`.
    static std::optional<std::vector<Member>> members(std::string_view data);

    // The layout of the library's JSON files: members stably sorted by the UTF-8 bytes of their
    // decoded names, "{" LF, two spaces, keyToken " : " valueText, joined by "," LF, then LF "}".
    static std::string render(std::vector<Member> members);

    // The raw text of each top-level element of a JSON array, or nothing when the scanner rejects it.
    static std::optional<std::vector<std::string>> arrayElements(std::string_view data);
};

} // namespace lumivane
