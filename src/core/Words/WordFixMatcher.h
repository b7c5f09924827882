#pragma once

#include "core/Words/WordFix.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumivane {

// A half-open range of user-perceived characters.
struct CharacterRange {
    std::size_t lower = 0;
    std::size_t upper = 0;
    std::size_t count() const { return upper - lower; }
    bool operator==(const CharacterRange&) const = default;
};

struct WordFixMatch {
    Uuid fixID;
    CharacterRange originalRange;
    CharacterRange outputRange;
    std::string original;
    std::string replacement;
    long long occurrence = 0;
    bool undone = false;
    bool operator==(const WordFixMatch&) const = default;
};

struct WordFixResult {
    std::string text;
    std::vector<WordFixMatch> matches;

    std::vector<WordFixMatch> applied() const;
    bool changed() const;
    bool operator==(const WordFixResult&) const = default;
};

// Rewrites a text in one left-to-right pass: every heard-as phrase standing at word boundaries, in any
// letter case, becomes its fix's write-as text. Matches are numbered per fix within the caller's
// counter, so one occurrence can be undone and stay undone.
class WordFixMatcher {
public:
    struct Phrase {
        Uuid fixID;
        std::vector<std::vector<std::string>> words;  // lower-cased characters (canonical keys)
        std::string writeAs;
        bool isFolder = false;
        Instant updatedAt;
        bool endsWithWordCharacter = false;
    };
    using Counter = std::unordered_map<Uuid, long long>;
    using UndoTest = std::function<bool(const Uuid& fixID, long long occurrence)>;

    WordFixMatcher() = default;
    WordFixMatcher(const std::vector<WordFix>& fixes, const std::optional<Uuid>& folderID);

    bool isEmpty() const { return phrases_.empty(); }
    const std::vector<Phrase>& phrases() const { return phrases_; }

    WordFixResult apply(std::string_view text) const;
    WordFixResult apply(std::string_view text, Counter& counter, const UndoTest& isUndone = {}) const;

    // "_", a letter, a number, or a character holding a combining mark.
    static bool isWord(std::string_view character);

private:
    std::vector<Phrase> phrases_;
    std::unordered_map<std::string, std::vector<std::size_t>> byFirstCharacter_;
};

} // namespace lumivane
