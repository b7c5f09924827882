#pragma once

#include "core/Words/WordFix.h"
#include "core/Words/WordFixLayer.h"
#include "core/Words/WordFixStore.h"
#include "core/Words/WordFixUndo.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

struct MeetingMetadata;

// The user's word list as last read from "word-fixes.json", with the operations that change it. Every
// change reads the file afresh under the library write lock, changes what it read, saves, then reloads,
// so a change never overwrites what another writer put there meanwhile. Main thread only.
class WordFixBook {
public:
    explicit WordFixBook(std::optional<WordFixStore> store = std::nullopt) : store_(std::move(store)) {}

    const std::vector<WordFix>& fixes() const { return fixes_; }
    // The last failure to read or change the file; while set, every write is refused. A failed save stays
    // here until the next reload or attach, so it is never mistaken for success.
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<WordFixStore>& store() const { return store_; }

    void attach(std::optional<WordFixStore> store);
    void reload();
    std::optional<WordFix> entry(const Uuid& id) const;

    // Adds a fix or merges it into a like entry; the entry as stored, or none when nothing was written.
    std::optional<WordFix> add(const WordFix& fix);
    // Changes the entry with `id` and stamps its updatedAt with `now`.
    void update(const Uuid& id, const std::function<void(WordFix&)>& change, Instant now);
    void setPinned(bool pinned, const Uuid& id, Instant now);
    void remove(const Uuid& id);
    // Appends fixes as they are, without merging; false when the write failed.
    bool append(const std::vector<WordFix>& fixes);

    static std::optional<std::size_t> existingIndex(const WordFix& fix, const std::vector<WordFix>& list);
    static WordFix merge(const WordFix& fix, std::vector<WordFix>& list);

    WordFixLayer layer(const std::optional<Uuid>& folderID, const std::vector<WordFixUndo>& undos) const;
    WordFixLayer layer(const MeetingMetadata& meeting) const;
    std::vector<std::string> contextualStrings(const std::optional<Uuid>& folderID) const;
    std::optional<std::string> whisperPrompt(const std::optional<Uuid>& folderID,
                                             const std::vector<std::string>& legacyTerms) const;
    std::optional<std::string> aiLine(const std::optional<Uuid>& folderID) const;

private:
    bool canWrite() const { return store_ && !problem_; }
    // Loads, changes and saves under the library write lock; the failure's description, or none.
    std::optional<std::string> write(const std::function<void(std::vector<WordFix>&)>& change);

    std::vector<WordFix> fixes_;
    std::optional<std::string> problem_;
    std::optional<WordFixStore> store_;
};

} // namespace lumivane
