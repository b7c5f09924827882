#pragma once

#include "core/Words/WordFix.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The tabs of the Words page.
enum class WordsTab { all = 0, fixes = 1, spellings = 2 };
inline constexpr std::array<WordsTab, 3> allWordsTabs{WordsTab::all, WordsTab::fixes, WordsTab::spellings};
std::string title(WordsTab tab);
bool includes(WordsTab tab, const WordFix& fix);

namespace WordsListing {

// Pinned first, then the most recently updated, then by id text.
std::vector<WordFix> sorted(std::vector<WordFix> fixes);
std::vector<WordFix> entries(const std::vector<WordFix>& fixes, WordsTab tab);

} // namespace WordsListing

// What the editor sheet edits.
struct WordDraft {
    WordFix::Kind kind = WordFix::Kind::fix;
    std::string writeAs;
    std::string heardAs; // phrases separated by commas or line breaks, as typed
    std::optional<Uuid> folderID;

    static WordDraft editing(const WordFix& fix);

    std::vector<std::string> phrases() const;
    bool canSave() const;
    WordFix newEntry(bool learned, Instant now) const;
    void apply(WordFix& fix) const;

    bool operator==(const WordDraft&) const = default;
};

// What the editor sheet is opened for: a new entry of a kind, or the entry with an id.
struct WordEditorTarget {
    enum class Case { newEntry, edit };
    Case kind = Case::newEntry;
    WordFix::Kind newKind = WordFix::Kind::fix;
    Uuid editID;

    static WordEditorTarget makeNew(WordFix::Kind kind) { return {Case::newEntry, kind, {}}; }
    static WordEditorTarget makeEdit(const Uuid& id) { return {Case::edit, WordFix::Kind::fix, id}; }
    std::string id() const;
    bool operator==(const WordEditorTarget& other) const { return id() == other.id(); }
};

// Opens "Always write this as…" from selected text.
struct WordTeachRequest {
    Uuid id = Uuid::random();
    std::string heardAs;
    std::optional<Uuid> folderID;
    std::optional<std::string> folderName;

    WordTeachRequest(std::string heardAs, std::optional<Uuid> folderID, std::optional<std::string> folderName)
        : heardAs(std::move(heardAs)), folderID(folderID), folderName(std::move(folderName)) {}
    bool operator==(const WordTeachRequest&) const = default;
};

// The chip that offers a fix after the user corrected a name by hand; withdrawn after `seconds` unless a
// newer offer replaced it.
struct WordChipOffer {
    static constexpr double seconds = 6;

    Uuid id = Uuid::random();
    std::string heardAs;
    std::string writeAs;
    std::optional<Uuid> folderID;

    WordChipOffer(std::string heardAs, std::string writeAs, std::optional<Uuid> folderID)
        : heardAs(std::move(heardAs)), writeAs(std::move(writeAs)), folderID(folderID) {}
    // Whether the withdrawal scheduled for `shown` still applies to what is shown now.
    static bool withdraws(const WordChipOffer& shown, const std::optional<WordChipOffer>& current)
    {
        return current && current->id == shown.id;
    }
    bool operator==(const WordChipOffer&) const = default;
};

namespace WordsCopy {
std::string title();
std::string intro();
std::vector<std::string> tabs();
std::string emptyTitle();
std::string emptyDetail();
std::string emptyExample();
inline constexpr std::string_view learnedTag = "learned";
std::string teachTitle();
std::string chipQuestion(std::string_view heardAs);
} // namespace WordsCopy

namespace WordFixCopy {
std::string was(std::string_view before);
std::string undoHere();
std::string editFix();
std::string deleteFix();
} // namespace WordFixCopy

} // namespace lumivane
