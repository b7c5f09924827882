#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivane {

// A folder of meetings, as stored in folders.json.
struct MeetingFolder {
    Uuid id;
    std::string name;
    Instant createdAt; // stored as seconds since 2001-01-01T00:00:00Z
    std::optional<std::string> bookmarkData; // opaque bytes of the linked folder's bookmark
    std::optional<std::string> linkedFolderDisplayName;
    bool keepOnDevice = false;
    std::optional<double> sortIndex;
    std::optional<Uuid> overviewNoteID;
    std::optional<std::string> defaultTemplateID;

    MeetingFolder() = default;
    // A non-finite sortIndex becomes none; defaultTemplateID is trimmed and an empty one becomes none.
    MeetingFolder(Uuid id, std::string name, Instant createdAt, std::optional<std::string> bookmarkData = std::nullopt,
                  std::optional<std::string> linkedFolderDisplayName = std::nullopt, bool keepOnDevice = false,
                  std::optional<double> sortIndex = std::nullopt, std::optional<Uuid> overviewNoteID = std::nullopt,
                  std::optional<std::string> defaultTemplateID = std::nullopt);

    bool operator==(const MeetingFolder&) const = default;

    nlohmann::json toJSON() const;
    static MeetingFolder fromJSON(const nlohmann::json& value); // throws JSONDecodingError
};

class MeetingFolderStoreError : public std::runtime_error {
public:
    enum class Kind {
        catalogURLMustBeAFile,
        symbolicLinkCatalog,
        unsupportedCatalogVersion,
        catalogTooLarge,
        tooManyFolders,
        duplicateFolderID,
        duplicateFolderName,
        invalidFolderName,
        invalidCreatedAt,
        incompleteFinderLink,
        invalidBookmarkSize,
        invalidLinkedFolderDisplayName
    };
    MeetingFolderStoreError(Kind kind, std::string message) : std::runtime_error(std::move(message)), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The folder catalog, folders.json beside the meetings folder. Every save validates the whole list,
// then reads, merges (keeping what newer builds wrote) and replaces the file under the library write
// lock. A plain value; any thread may use it.
class MeetingFolderStore {
public:
    static constexpr std::int64_t catalogVersion = 1;
    static constexpr std::size_t maximumCatalogBytes = 16 * 1024 * 1024;
    static constexpr std::size_t maximumFolderCount = 10000;
    static constexpr std::size_t maximumBookmarkBytes = 1024 * 1024;

    explicit MeetingFolderStore(std::filesystem::path url);
    static MeetingFolderStore defaultStore();

    const std::filesystem::path& url() const { return url_; }

    std::vector<MeetingFolder> loadFolders() const;
    void saveFolders(const std::vector<MeetingFolder>& folders) const;

    // The load rules applied to bytes from elsewhere (sync); throws what loading would.
    static void validateCatalogData(std::string_view data);
    static void validate(const std::vector<MeetingFolder>& folders);

private:
    std::filesystem::path url_;
};

} // namespace lumivane
