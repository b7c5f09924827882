#include "core/Library/ArtifactStore.h"

#include "core/Library/LibraryLocation.h"
#include "core/KeepOnDevice/KeptMeetingLookup.h"
#include "core/Library/LibraryFiles.h"
#include "core/Library/LibraryWriteCoordinator.h"
#include "core/Library/MeetingJSONPreservation.h"
#include "core/Library/SealedMovedKeys.h"
#include "core/base/AtomicFile.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using Kind = ArtifactStoreError::Kind;

std::string describe(Kind kind, const fs::path& url) {
    const auto path = url.string();
    const auto name = url.filename().string();
    switch (kind) {
    case Kind::meetingAlreadyExists: return "A meeting already exists at " + path + ".";
    case Kind::meetingNotFound: return "No meeting directory exists at " + path + ".";
    case Kind::meetingOutsideStore: return "The meeting is not inside the configured Lumivane library: " + path + ".";
    case Kind::unsafeArtifact: return "Lumivane refused a linked or non-regular library item: " + path + ".";
    case Kind::writeOutsideStore: return "Refusing to write outside the configured meeting store: " + path + ".";
    case Kind::protectedText: return "Lumivane left this note's text alone, because this version can't read it: " + name + ".";
    case Kind::unreadableRecord: return "Lumivane left this meeting as it is, because its record can't be read: " + name + ".";
    }
    return path;
}

// Lexical standardisation without a trailing separator.
fs::path standardised(const fs::path& path) {
    auto normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) normal = normal.parent_path();
    return normal;
}

fs::path resolved(const fs::path& path) {
    std::error_code error;
    auto real = fs::canonical(path, error);
    if (error) throw FileError("Cannot resolve " + path.string() + ": " + error.message(), error.value());
    return real;
}



void validateIfExists(const fs::path& file) {
    if (libraryEntryExists(file)) validateLibraryFile(file);
}



std::string formatFolderDate(Instant instant) {
    static std::mutex mutex;
    static std::unique_ptr<icu::SimpleDateFormat> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"yyyyMMdd-HHmmss"),
                                                              icu::Locale("en_US_POSIX"), status);
        // The zone is captured once: later changes in this process do not rename new folders.
        format->adoptTimeZone(icu::TimeZone::detectHostTimeZone());
        return format;
    }();
    std::lock_guard lock(mutex);
    icu::UnicodeString text;
    formatter->format(instant.secondsSince1970() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

constexpr std::size_t longestHead = 29;

bool startsWithProtectedHead(std::string_view bytes) {
    static const std::array<std::string_view, 3> heads{"<!-- lumivane:locked-note v1\n", "<!-- lumivane:sealed-file v1\n", "LVSF1\n"};
    return std::any_of(heads.begin(), heads.end(), [&](std::string_view head) { return bytes.substr(0, head.size()) == head; });
}

// `level` is the depth of `folder` below the meeting folder (0); folders down to level 2 are scanned.
bool scanProtected(const fs::path& folder, int level) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return false;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return false;
        const auto& path = it->path();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (level + 1 <= 2 && scanProtected(path, level + 1)) return true;
        } else if (S_ISREG(info.st_mode)) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) continue;
            char buffer[longestHead];
            const auto count = ::read(fd, buffer, sizeof buffer);
            ::close(fd);
            if (count > 0 && startsWithProtectedHead(std::string_view(buffer, static_cast<std::size_t>(count)))) return true;
        }
    }
    return false;
}

std::optional<std::string> readSmallRecord(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<std::uintmax_t>(info.st_size) > ArtifactStore::maximumMetadataBytes) return std::nullopt;
    try {
        auto text = readRegularFile(file);
        if (!text || text->size() > ArtifactStore::maximumMetadataBytes) return std::nullopt;
        return text;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

} // namespace

bool libraryEntryExists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

void validateLibraryFile(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) throw FileError("Cannot read " + file.string(), errno);
    if (S_ISLNK(info.st_mode) || !S_ISREG(info.st_mode)) throw ArtifactStoreError(Kind::unsafeArtifact, file);
}

std::string readValidatedLibraryFile(const std::filesystem::path& file) {
    validateLibraryFile(file);
    auto text = readRegularFile(file);
    if (!text) throw FileError("Cannot read " + file.string(), ENOENT);
    return std::move(*text);
}

ArtifactStoreError::ArtifactStoreError(Kind kind, std::filesystem::path url)
    : std::runtime_error(describe(kind, url)), kind_(kind), url_(std::move(url)) {}

ArtifactStore::ArtifactStore(std::filesystem::path rootDirectory) : root_(standardised(rootDirectory)) {}

ArtifactStore ArtifactStore::defaultStore() { return ArtifactStore(LibraryLocation::meetingsDirectory()); }

std::string ArtifactStore::encode(const nlohmann::json& value) { return writeJSON(value, JSONWriteOptions::library()); }

std::string ArtifactStore::folderName(const MeetingMetadata& metadata) {
    return formatFolderDate(metadata.startedAt) + "-" + metadata.id.lowercased();
}

MeetingArtifacts ArtifactStore::plannedArtifacts(const MeetingMetadata& metadata) const {
    return MeetingArtifacts(root_ / folderName(metadata));
}

fs::path ArtifactStore::validatedFolder(const fs::path& folder) const {
    const auto standard = standardised(folder);
    if (!standard.is_absolute()) throw ArtifactStoreError(Kind::meetingOutsideStore, folder);
    struct stat info {};
    if (::lstat(standard.c_str(), &info) != 0) throw ArtifactStoreError(Kind::meetingNotFound, folder);
    if (S_ISLNK(info.st_mode)) throw ArtifactStoreError(Kind::unsafeArtifact, folder);
    if (!S_ISDIR(info.st_mode)) throw ArtifactStoreError(Kind::meetingNotFound, folder);
    const auto root = resolved(root_);
    const auto real = resolved(standard);
    if (real.parent_path() != root || real == root) throw ArtifactStoreError(Kind::meetingOutsideStore, folder);
    return real;
}

MeetingArtifacts ArtifactStore::artifacts(const std::filesystem::path& folder) const {
    return MeetingArtifacts(validatedFolder(folder));
}

MeetingArtifacts ArtifactStore::createMeeting(const MeetingMetadata& metadata) const {
    const bool rootExisted = libraryEntryExists(root_);
    createPrivateDirectories(root_.parent_path(), 0755);
    if (!rootExisted) {
        if (::mkdir(root_.c_str(), 0700) != 0 && errno != EEXIST) throw FileError("Cannot create " + root_.string(), errno);
        ::chmod(root_.c_str(), 0700);
    }
    const auto folder = plannedArtifacts(metadata).directory();
    if (libraryEntryExists(folder)) throw ArtifactStoreError(Kind::meetingAlreadyExists, folder);
    if (::mkdir(folder.c_str(), 0700) != 0) {
        if (errno == EEXIST) throw ArtifactStoreError(Kind::meetingAlreadyExists, folder);
        throw FileError("Cannot create " + folder.string(), errno);
    }
    if (::chmod(folder.c_str(), 0700) != 0) throw FileError("Cannot secure " + folder.string(), errno);
    save(metadata, MeetingArtifacts(folder));
    return MeetingArtifacts(folder);
}

MeetingMetadata ArtifactStore::loadMetadata(const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto text = readValidatedLibraryFile(MeetingArtifacts(folder).metadata());
    return MeetingMetadata::fromJSON(parseJSONText(text));
}

std::optional<std::string> ArtifactStore::recordToSaveOver(const std::filesystem::path& metadataFile,
                                                           const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(metadataFile.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            if (holdsProtectedForm(folder)) throw ArtifactStoreError(Kind::unreadableRecord, metadataFile);
            return std::nullopt;
        }
        throw ArtifactStoreError(Kind::unreadableRecord, metadataFile);
    }
    if (!S_ISREG(info.st_mode)) throw ArtifactStoreError(Kind::unreadableRecord, metadataFile);
    if (static_cast<std::uintmax_t>(info.st_size) > maximumMetadataBytes) throw ArtifactStoreError(Kind::unreadableRecord, metadataFile);
    std::optional<std::string> text;
    try {
        text = readRegularFile(metadataFile);
    } catch (const FileError&) {
        throw ArtifactStoreError(Kind::unreadableRecord, metadataFile);
    }
    if (!text || text->size() > maximumMetadataBytes) throw ArtifactStoreError(Kind::unreadableRecord, metadataFile);
    const auto parsed = tryParseJSONText(*text);
    if (!parsed || !parsed->is_object()) throw ArtifactStoreError(Kind::unreadableRecord, metadataFile);
    return text;
}

void ArtifactStore::save(const MeetingMetadata& metadata, const MeetingArtifacts& artifacts, bool releasingKeepOnDevice) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto target = MeetingArtifacts(folder).metadata();
    validateIfExists(target);
    LibraryWriteCoordinator::perform(target, LibraryWriteCoordinator::Origin::app, [&] {
        const auto onDisk = recordToSaveOver(target, folder);
        auto copy = metadata;
        if (onDisk) {
            if (copy.requirements.empty() && requiresIsDamaged(*onDisk)) {
                copy.requirements = {std::string(MeetingMetadata::unreadableRequirement)};
            }
            copy.requirements = savedRequires(copy.requirements, requiresValues(*onDisk), {});
        }
        if (std::find(copy.requirements.begin(), copy.requirements.end(), sealedFolderRequirement) != copy.requirements.end()) {
            copy.removingSealedMovedKeys();
        }
        if (!copy.keepOnDevice && !releasingKeepOnDevice && onDisk && KeepOnDeviceValue::isKept(*onDisk, copy.id)) copy.keepOnDevice = true;
        const auto encoded = encode(copy.toJSON());
        const auto merged = MeetingJSONPreservation::preservingUnknownKeys(encoded, onDisk, MeetingMetadata::knownKeys());
        writeFileAtomically(target, merged, 0600);
    });
}

bool ArtifactStore::metadataRequiresSomething(const std::filesystem::path& metadataFile) {
    const auto text = readSmallRecord(metadataFile);
    if (!text) return true;
    const auto value = tryParseJSONText(*text);
    if (!value || !value->is_object()) return true;
    const auto tags = value->find("requires");
    if (tags == value->end()) return false;
    return !(tags->is_array() && tags->empty());
}

bool ArtifactStore::requiresTag(std::string_view tag, std::string_view meetingJSON) {
    const auto value = tryParseJSONText(meetingJSON);
    if (!value || !value->is_object()) return false;
    const auto tags = value->find("requires");
    if (tags == value->end() || !tags->is_array()) return false;
    return std::any_of(tags->begin(), tags->end(), [&](const nlohmann::json& t) { return t.is_string() && t.get<std::string>() == tag; });
}

bool ArtifactStore::requiresIsDamaged(std::string_view meetingJSON) {
    const auto value = tryParseJSONText(meetingJSON);
    if (!value || !value->is_object()) return false;
    const auto tags = value->find("requires");
    if (tags == value->end()) return false;
    if (!tags->is_array()) return true;
    return std::any_of(tags->begin(), tags->end(), [](const nlohmann::json& t) { return !t.is_string(); });
}

std::vector<std::string> ArtifactStore::requiresValues(std::string_view meetingJSON) {
    const auto value = tryParseJSONText(meetingJSON);
    if (!value || !value->is_object()) return {};
    const auto tags = value->find("requires");
    if (tags == value->end() || !tags->is_array()) return {};
    std::vector<std::string> out;
    for (const auto& tag : *tags) {
        if (!tag.is_string()) return {};
        out.push_back(tag.get<std::string>());
    }
    return out;
}

std::vector<std::string> ArtifactStore::savedRequires(const std::vector<std::string>& copy, const std::vector<std::string>& onDisk,
                                                      const std::vector<std::string>& released) {
    auto result = copy;
    for (const auto& tag : onDisk) {
        if (std::find(released.begin(), released.end(), tag) != released.end()) continue;
        if (std::find(result.begin(), result.end(), tag) != result.end()) continue;
        result.push_back(tag);
    }
    return result;
}

bool ArtifactStore::holdsProtectedForm(const std::filesystem::path& folder) { return scanProtected(folder, 0); }

} // namespace lumivane
