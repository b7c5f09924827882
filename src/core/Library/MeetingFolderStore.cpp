#include "core/Library/MeetingFolderStore.h"

#include "core/Library/LibraryLocation.h"
#include "core/Library/LibraryWriteCoordinator.h"
#include "core/Localization/Localization.h"
#include "core/Templates/LibraryListPreservation.h"
#include "core/base/AtomicFile.h"
#include "core/base/Base64.h"
#include "core/base/Text.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cmath>
#include <set>
#include <sys/stat.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using Kind = MeetingFolderStoreError::Kind;

// folders.json counts seconds from 2001-01-01T00:00:00Z.
constexpr double referenceDateOffset = 978307200;

bool hasCcControl(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if ((c >= 0 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F)) return true;
    }
    return false;
}

std::string comparisonKey(std::string_view name) {
    auto unicode = icu::UnicodeString::fromUTF8(nfcNormalized(name));
    unicode.foldCase();
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

[[noreturn]] void fail(Kind kind, std::string message) { throw MeetingFolderStoreError(kind, std::move(message)); }


bool isSymbolicLink(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::vector<MeetingFolder> decodeCatalog(std::string_view data) {
    if (data.size() > MeetingFolderStore::maximumCatalogBytes) {
        fail(Kind::catalogTooLarge, formatLocalized(L("The folder catalog is too large (%lld bytes)."), {std::to_string(data.size())}));
    }
    const auto value = parseJSONText(data);
    const JSONObjectReader reader(value);
    const auto version = reader.integer("version");
    if (reader.isAbsentOrNull("folders")) reader.fail("folders", "No value associated with key \"folders\".");
    const auto& list = *reader.find("folders");
    if (!list.is_array()) reader.fail("folders", "Expected to decode an array but found another value.");
    std::vector<MeetingFolder> folders;
    for (const auto& element : list) folders.push_back(MeetingFolder::fromJSON(element));
    if (version != MeetingFolderStore::catalogVersion) {
        fail(Kind::unsupportedCatalogVersion,
             formatLocalized(L("The folder catalog is version %lld, but this build supports version %lld."),
                             {std::to_string(version), std::to_string(MeetingFolderStore::catalogVersion)}));
    }
    MeetingFolderStore::validate(folders);
    return folders;
}

} // namespace

MeetingFolder::MeetingFolder(Uuid id_, std::string name_, Instant createdAt_, std::optional<std::string> bookmarkData_,
                             std::optional<std::string> linkedFolderDisplayName_, bool keepOnDevice_,
                             std::optional<double> sortIndex_, std::optional<Uuid> overviewNoteID_,
                             std::optional<std::string> defaultTemplateID_)
    : id(id_), name(std::move(name_)), createdAt(createdAt_), bookmarkData(std::move(bookmarkData_)),
      linkedFolderDisplayName(std::move(linkedFolderDisplayName_)), keepOnDevice(keepOnDevice_), overviewNoteID(overviewNoteID_) {
    if (sortIndex_ && std::isfinite(*sortIndex_)) sortIndex = sortIndex_;
    if (defaultTemplateID_) {
        auto trimmed = trimmedWhitespaceAndNewlines(*defaultTemplateID_);
        if (!trimmed.empty()) defaultTemplateID = std::move(trimmed);
    }
}

nlohmann::json MeetingFolder::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = id.uuidString();
    object["name"] = name;
    object["createdAt"] = createdAt.secondsSince1970() - referenceDateOffset;
    if (bookmarkData) object["bookmarkData"] = base64Encoded(*bookmarkData);
    if (linkedFolderDisplayName) object["linkedFolderDisplayName"] = *linkedFolderDisplayName;
    if (keepOnDevice) object["keepOnDevice"] = true;
    if (sortIndex && std::isfinite(*sortIndex)) object["sortIndex"] = *sortIndex;
    if (overviewNoteID) object["overviewNoteID"] = overviewNoteID->uuidString();
    if (defaultTemplateID) object["defaultTemplateID"] = *defaultTemplateID;
    return object;
}

MeetingFolder MeetingFolder::fromJSON(const nlohmann::json& value) {
    const JSONObjectReader reader(value, "folders[]");
    MeetingFolder folder;
    folder.id = reader.uuid("id");
    folder.name = reader.string("name");
    folder.createdAt = Instant::fromSecondsSince1970(reader.number("createdAt") + referenceDateOffset);
    if (auto text = reader.optionalString("bookmarkData")) {
        auto bytes = base64Decoded(*text);
        if (!bytes) reader.fail("bookmarkData", "Encountered Data is not valid Base64.");
        folder.bookmarkData = std::move(bytes);
    }
    folder.linkedFolderDisplayName = reader.optionalString("linkedFolderDisplayName");
    if (const auto* keep = reader.find("keepOnDevice")) folder.keepOnDevice = keep->is_boolean() ? keep->get<bool>() : true;
    if (const auto* sort = reader.find("sortIndex"); sort != nullptr && sort->is_number()) {
        const double number = sort->get<double>();
        if (std::isfinite(number)) folder.sortIndex = number;
    }
    if (const auto* note = reader.find("overviewNoteID"); note != nullptr && note->is_string()) {
        folder.overviewNoteID = Uuid::parse(note->get<std::string>());
    }
    if (const auto* templateID = reader.find("defaultTemplateID"); templateID != nullptr && templateID->is_string()) {
        auto trimmed = trimmedWhitespaceAndNewlines(templateID->get<std::string>());
        if (!trimmed.empty()) folder.defaultTemplateID = std::move(trimmed);
    }
    return folder;
}

MeetingFolderStore::MeetingFolderStore(std::filesystem::path url) {
    if (!url.is_absolute() || !url.has_filename()) {
        fail(Kind::catalogURLMustBeAFile, formatLocalized(L("The folder catalog URL must be a file URL: %@"), {url.string()}));
    }
    url_ = url.lexically_normal();
}

MeetingFolderStore MeetingFolderStore::defaultStore() {
    return MeetingFolderStore(LibraryLocation::libraryDirectory() / "folders.json");
}

void MeetingFolderStore::validate(const std::vector<MeetingFolder>& folders) {
    if (folders.size() > maximumFolderCount) {
        fail(Kind::tooManyFolders,
             formatLocalized(L("The folder catalog contains too many folders (%lld)."), {std::to_string(folders.size())}));
    }
    std::set<Uuid> ids;
    std::set<std::string> keys;
    for (const auto& folder : folders) {
        if (!ids.insert(folder.id).second) {
            fail(Kind::duplicateFolderID, formatLocalized(L("The folder catalog contains duplicate id %@."), {folder.id.lowercased()}));
        }
        const auto invalidName = [&] {
            fail(Kind::invalidFolderName,
                 formatLocalized(L("\u201C%@\u201D is not a valid folder name. Use 1\u2013120 trimmed characters without control characters."),
                                 {folder.name}));
        };
        if (folder.name != trimmedWhitespaceAndNewlines(folder.name)) invalidName();
        const auto length = graphemeCount(folder.name);
        if (length < 1 || length > 120) invalidName();
        if (hasCcControl(folder.name)) invalidName();
        if (!keys.insert(comparisonKey(folder.name)).second) {
            fail(Kind::duplicateFolderName, formatLocalized(L("A folder named \u201C%@\u201D already exists."), {folder.name}));
        }
        if (!std::isfinite(folder.createdAt.secondsSince1970())) {
            fail(Kind::invalidCreatedAt, formatLocalized(L("Folder %@ has an invalid creation date."), {folder.id.lowercased()}));
        }
        if (folder.bookmarkData.has_value() != folder.linkedFolderDisplayName.has_value()) {
            fail(Kind::incompleteFinderLink,
                 formatLocalized(L("Folder %@ must store both its Finder bookmark and display name, or neither."),
                                 {folder.id.lowercased()}));
        }
        if (folder.bookmarkData) {
            const auto size = folder.bookmarkData->size();
            if (size == 0 || size > maximumBookmarkBytes) {
                fail(Kind::invalidBookmarkSize,
                     formatLocalized(L("The Finder bookmark has an invalid size (%lld bytes)."), {std::to_string(size)}));
            }
            const auto& display = *folder.linkedFolderDisplayName;
            const auto displayLength = graphemeCount(display);
            if (display != trimmedWhitespaceAndNewlines(display) || displayLength < 1 || displayLength > 255 || hasCcControl(display)) {
                fail(Kind::invalidLinkedFolderDisplayName,
                     formatLocalized(L("\u201C%@\u201D is not a valid linked Finder folder display name."), {display}));
            }
        }
    }
}

void MeetingFolderStore::validateCatalogData(std::string_view data) { decodeCatalog(data); }

std::vector<MeetingFolder> MeetingFolderStore::loadFolders() const {
    struct stat info {};
    // A link whose target is missing counts as no catalog, like a missing file.
    if (::stat(url_.c_str(), &info) != 0 && errno == ENOENT) return {};
    if (::lstat(url_.c_str(), &info) != 0) throw FileError("Cannot read " + url_.string(), errno);
    if (S_ISLNK(info.st_mode)) {
        fail(Kind::symbolicLinkCatalog,
             formatLocalized(L("Refusing to read or replace a symbolic-link folder catalog at %@."), {url_.string()}));
    }
    if (static_cast<std::size_t>(info.st_size) > maximumCatalogBytes) {
        fail(Kind::catalogTooLarge,
             formatLocalized(L("The folder catalog is too large (%lld bytes)."), {std::to_string(info.st_size)}));
    }
    const auto data = readRegularFile(url_);
    if (!data) return {};
    return decodeCatalog(*data);
}

void MeetingFolderStore::saveFolders(const std::vector<MeetingFolder>& folders) const {
    validate(folders);
    if (isSymbolicLink(url_)) {
        fail(Kind::symbolicLinkCatalog,
             formatLocalized(L("Refusing to read or replace a symbolic-link folder catalog at %@."), {url_.string()}));
    }
    const auto folder = url_.parent_path();
    struct stat info {};
    const bool folderExisted = ::lstat(folder.c_str(), &info) == 0;
    createPrivateDirectories(folder, 0700);
    if (!folderExisted) ::chmod(folder.c_str(), 0700);

    nlohmann::json catalog = nlohmann::json::object();
    catalog["version"] = catalogVersion;
    catalog["folders"] = nlohmann::json::array();
    for (const auto& entry : folders) catalog["folders"].push_back(entry.toJSON());
    const auto encoded = writeJSON(catalog);
    const auto tooLarge = [](std::size_t size) {
        fail(Kind::catalogTooLarge, formatLocalized(L("The folder catalog is too large (%lld bytes)."), {std::to_string(size)}));
    };
    if (encoded.size() > maximumCatalogBytes) tooLarge(encoded.size());

    LibraryWriteCoordinator::perform(url_, LibraryWriteCoordinator::Origin::app, [&] {
        std::optional<std::string> existing;
        try {
            existing = readRegularFile(url_);
        } catch (const FileError&) {
        }
        const auto merged = FolderCatalogPreservation::preservingUnknownKeys(encoded, existing);
        if (merged.size() > maximumCatalogBytes) tooLarge(merged.size());
        writeFileAtomically(url_, merged, 0600);
    });
}

} // namespace lumivane
