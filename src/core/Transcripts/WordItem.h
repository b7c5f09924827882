#pragma once

#include <string>

namespace lumivane {

// One written word with the punctuation glued to it: opening marks before, closing marks after.
// `leading` may also carry punctuation moved over from words that were taken out.
struct WordItem {
    std::string leading;
    std::string core;
    std::string trailing;

    bool operator==(const WordItem&) const = default;
};

} // namespace lumivane
