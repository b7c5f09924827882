#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Whether rewritten transcript text still says exactly the words of the raw text: the raw tokens left
// after the word rules must equal the rewrite's tokens. Tokens compare by canonical equivalence.
struct FaithfulnessCheck {
    struct Verdict {
        enum class Kind { droppedWord, addedWord, changedNumber, faithful, reordered };
        Kind kind = Kind::faithful;
        // The dropped or added token; for a changed number, the lost one (or empty).
        std::string word;
        // For a changed number, the gained token with a number (or empty).
        std::string found;

        bool isFaithful() const { return kind == Kind::faithful; }
        bool operator==(const Verdict&) const = default;
    };

    static Verdict compare(const std::vector<std::string>& expected, const std::vector<std::string>& actual);
    static Verdict verify(std::string_view raw, std::string_view clean);
};

} // namespace lumivane
