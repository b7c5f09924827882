#pragma once

#include "core/Words/WordFix.h"

#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The word book turned into hints: contextual strings for the speech recogniser, a vocabulary prompt
// for the whisper tool, and a "Names and terms" line for the note writers. Lengths count characters.
struct WordFixHints {
    static constexpr std::size_t contextualStringLimit = 100;
    static constexpr std::size_t whisperLimit = 600;
    static constexpr std::size_t aiLineLimit = 1200;
    static constexpr std::size_t aiEntryLimit = 40;
    static constexpr const char* whisperPrefix = "Vocabulary that may appear: ";
    static constexpr const char* aiLinePrefix = "Names and terms: ";

    static std::vector<WordFix> orderedEntries(const std::vector<WordFix>& fixes, const std::optional<Uuid>& folderID);
    static std::vector<std::string> orderedTerms(const std::vector<WordFix>& fixes, const std::optional<Uuid>& folderID);
    static std::vector<std::string> contextualStrings(const std::vector<WordFix>& fixes,
                                                      const std::optional<Uuid>& folderID);
    static std::optional<std::string> whisperPrompt(const std::vector<WordFix>& fixes,
                                                    const std::optional<Uuid>& folderID,
                                                    const std::vector<std::string>& extraTerms);
    static std::optional<std::string> aiLine(const std::vector<WordFix>& fixes, const std::optional<Uuid>& folderID);
};

} // namespace lumivane
