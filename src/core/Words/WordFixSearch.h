#pragma once

#include "core/Words/WordFix.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Further search queries written the way names were heard, so a search for a name's right spelling
// also finds where it stands as the recogniser wrote it.
struct WordFixSearch {
    static std::vector<std::string> alternateQueries(std::string_view query, const std::vector<WordFix>& fixes,
                                                     std::size_t limit);
};

// Moves an older plain list of terms into the word book as spelling entries.
struct WordFixMigration {
    static std::vector<WordFix> spellings(const std::vector<std::string>& terms, const std::vector<WordFix>& existing,
                                          Instant now);
};

} // namespace lumivane
