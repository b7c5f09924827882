#pragma once

#include "core/json/JSONTopLevelMembers.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

// Keeps what a newer build wrote in a library list file ("folders.json", "templates.json",
// "recipes.json") through a rewrite by this build: unknown top-level members, unknown members of each
// entry (matched by the entry's "id"), and, where `isReadable` is given, whole entries this build
// cannot read (appended at the end). Never fails: whenever the merge cannot be carried out or does
// not check out, the freshly encoded bytes are the result.
struct LibraryListPreservation {
    using Members = std::vector<JSONTopLevelMembers::Member>;

    std::string listKey;
    std::set<std::string> knownFileKeys;
    std::set<std::string> knownEntryKeys;
    // Whether this build reads an entry; without it, unreadable entries are not carried over.
    std::function<bool(const Members&)> isReadable;

    std::string preservingUnknownKeys(const std::string& encoded, const std::optional<std::string>& existing) const;

    // Reads the file on disk, merges and replaces it atomically (0600), all under the library write
    // lock, then tells the write observers; so a concurrent write in this process is never lost.
    // Throws FileError when the result exceeds `maximumBytes` or the file cannot be written.
    void replaceFile(const std::filesystem::path& file, const std::string& encoded, std::size_t maximumBytes) const;

    // The identifier of an entry: its first "id" member, when that is a UUID string.
    static std::optional<std::string> entryID(const Members& entry);
};

// The folder catalog's configuration of the same merge.
struct FolderCatalogPreservation {
    static const LibraryListPreservation& configuration();
    static std::string preservingUnknownKeys(const std::string& encoded, const std::optional<std::string>& existing) {
        return configuration().preservingUnknownKeys(encoded, existing);
    }
    static std::optional<std::vector<std::string>> arrayElements(std::string_view text) {
        return JSONTopLevelMembers::arrayElements(text);
    }
};

} // namespace lumivane
