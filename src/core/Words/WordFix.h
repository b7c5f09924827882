#pragma once

#include "core/base/Instant.h"
#include "core/base/RawValue.h"
#include "core/base/Uuid.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One entry of the user's word list: a name or term recognition gets wrong, and how to write it.
struct WordFix {
    enum class Kind {
        fix,      // replace the heard-as phrases with the write-as spelling; also a vocabulary hint
        spelling, // only a vocabulary hint: no heard-as phrases, replaces nothing
    };

    static constexpr size_t maximumPhraseLength = 120; // user-perceived characters
    static constexpr size_t maximumHeardAsCount = 20;
    static constexpr size_t maximumEntryCount = 5000;

    Uuid id;
    Kind kind = Kind::fix;
    std::vector<std::string> heardAs;
    std::string writeAs;
    std::optional<Uuid> folderID; // none: every meeting; else only meetings filed in that folder
    bool pinned = false;
    bool learned = false; // taught from within a note or transcript
    Instant createdAt;
    Instant updatedAt;

    WordFix() = default;
    // Stores the values unchanged; `updatedAt` defaults to `createdAt`.
    WordFix(Uuid id, Kind kind, std::vector<std::string> heardAs, std::string writeAs,
            std::optional<Uuid> folderID, bool pinned, bool learned, Instant createdAt,
            std::optional<Instant> updatedAt = std::nullopt);

    // Runs of white space and control characters become one blank; none at either end.
    static std::string cleanedPhrase(std::string_view phrase);
    // The entry with cleaned phrases, case-duplicate heard-as phrases dropped (the first wins), or
    // none when it cannot be stored: an empty or overlong write-as, or a fix with no or too many
    // heard-as phrases.
    std::optional<WordFix> normalized() const;
    void scope(std::optional<Uuid> folder) { folderID = folder; }

    bool operator==(const WordFix&) const = default;
};

std::string_view rawValue(WordFix::Kind kind);
template <>
std::optional<WordFix::Kind> fromRaw<WordFix::Kind>(std::string_view raw);

} // namespace lumivane
