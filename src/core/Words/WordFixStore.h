#pragma once

#include "core/Words/WordFix.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class WordFixStoreError : public std::runtime_error {
public:
    enum class Kind { tooLarge, unsupportedVersion, tooManyEntries, symbolicLink };
    static WordFixStoreError tooLarge(std::int64_t bytes);
    static WordFixStoreError unsupportedVersion(std::int64_t found, std::int64_t supported);
    static WordFixStoreError tooManyEntries(std::int64_t count);
    static WordFixStoreError symbolicLink();
    Kind kind() const { return kind_; }
    const std::vector<std::int64_t>& payload() const { return payload_; }
    const std::string& errorDescription() const { return description_; }
    bool operator==(const WordFixStoreError& other) const {
        return kind_ == other.kind_ && payload_ == other.payload_;
    }

private:
    WordFixStoreError(Kind kind, std::vector<std::int64_t> payload, std::string description);
    Kind kind_;
    std::vector<std::int64_t> payload_;
    std::string description_;
};

// The user's word book in "word-fixes.json" beside the folders catalog: read leniently, refused when
// too large, too full, of another version or reached through a symbolic link, written atomically under
// the library write lock with whatever this build does not know put back.
class WordFixStore {
public:
    static constexpr const char* fileName = "word-fixes.json";
    static constexpr std::int64_t version = 1;
    static constexpr std::uintmax_t sizeLimit = 4'194'304;

    explicit WordFixStore(const std::filesystem::path& url);
    static WordFixStore besideFolders(const std::filesystem::path& foldersCatalog);
    // The store beside the user's default folders catalog.
    static WordFixStore defaultStore();

    const std::filesystem::path& url() const { return url_; }

    std::vector<WordFix> load() const;
    void save(const std::vector<WordFix>& fixes) const;
    // Reads, changes and saves as one step under the library write lock; returns the list as the
    // change left it.
    std::vector<WordFix> update(const std::function<void(std::vector<WordFix>&)>& change) const;

    static std::vector<WordFix> decode(std::string_view bytes);
    // The file's text for these fixes, in the order given (the layout of the library's files).
    static std::string encode(const std::vector<WordFix>& fixes);
    // One entry read leniently: nothing when it cannot be read.
    static std::optional<WordFix> readEntry(const nlohmann::json& element);

private:
    void rejectSymbolicLink() const;
    std::optional<std::string> readFile() const;

    std::filesystem::path url_;
};

// Puts back what a previous word-fixes file held that this build does not know: unknown top-level
// members, unknown members of entries still in the book, and entries it cannot read.
struct WordFixPreservation {
    static std::string preservingUnknownKeys(std::string_view encoded, const std::optional<std::string>& existing);
};

} // namespace lumivane
