#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One user-perceived character (extended grapheme cluster) of a text, with what the word-fix code
// asks of it.
struct Grapheme {
    std::string text;       // as typed
    std::string lowerKey;   // lower-cased (when that stays one character), canonically decomposed
    bool isWord = false;    // "_", a letter, a number, or holding a combining mark
    bool isWhite = false;   // first scalar has White_Space
    bool isApostrophe = false;
};

std::vector<Grapheme> graphemesOf(std::string_view text);
// The canonical decomposition of a text, for comparing texts by canonical equivalence.
std::string canonicalKey(std::string_view text);
std::size_t graphemeLength(std::string_view text);

} // namespace lumivane
