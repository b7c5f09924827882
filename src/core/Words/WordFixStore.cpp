#include "core/Words/WordFixStore.h"

#include "core/Library/LibraryWriteCoordinator.h"
#include "core/Library/MeetingFolderStore.h"
#include "core/Localization/Localization.h"
#include "core/Localization/LocalizedFormat.h"
#include "core/base/AtomicFile.h"
#include "core/base/InternetDate.h"
#include "core/json/ISO8601Date.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONTopLevelMembers.h"
#include "core/json/JSONWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {

const std::set<std::string> knownFileKeys{"version", "fixes"};
const std::set<std::string> knownEntryKeys{"id",     "kind",    "heardAs",   "writeAs",  "folderID",
                                           "pinned", "learned", "createdAt", "updatedAt"};

std::optional<Instant> readDate(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return parseInternetDate(value.get<std::string>(), true);
}

// Instant cut down to the whole second at or before it.
Instant wholeSecond(Instant instant) {
    return Instant::fromSecondsSince1970(std::floor(instant.secondsSince1970()));
}

nlohmann::json entryJSON(const WordFix& fix) {
    nlohmann::json entry = nlohmann::json::object();
    entry["id"] = fix.id.uuidString();
    entry["kind"] = std::string(rawValue(fix.kind));
    auto heard = nlohmann::json::array();
    if (fix.kind == WordFix::Kind::fix)
        for (const auto& phrase : fix.heardAs) heard.push_back(phrase);
    entry["heardAs"] = std::move(heard);
    entry["writeAs"] = fix.writeAs;
    if (fix.folderID) entry["folderID"] = fix.folderID->uuidString();
    if (fix.pinned) entry["pinned"] = true;
    if (fix.learned) entry["learned"] = true;
    entry["createdAt"] = ISO8601Date::format(wholeSecond(fix.createdAt));
    entry["updatedAt"] = ISO8601Date::format(wholeSecond(fix.updatedAt));
    return entry;
}

std::optional<Uuid> entryID(const std::vector<JSONTopLevelMembers::Member>& members) {
    for (const auto& member : members) {
        if (member.key != "id") continue;
        const auto value = tryParseJSONText(member.valueText);
        if (!value || !value->is_string()) return std::nullopt;
        return Uuid::parse(value->get<std::string>());
    }
    return std::nullopt;
}

bool isReadable(const std::vector<JSONTopLevelMembers::Member>& members) {
    for (const auto& member : members) {
        if (member.key != "kind") continue;
        const auto value = tryParseJSONText(member.valueText);
        if (!value || !value->is_string() || (*value != "fix" && *value != "spelling")) return false;
        std::string text = "{";
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) text += ",";
            text += members[i].keyToken + ":" + members[i].valueText;
        }
        text += "}";
        const auto entry = tryParseJSONText(text);
        return entry && WordFixStore::readEntry(*entry).has_value();
    }
    return false;
}

std::string renderEntry(std::vector<JSONTopLevelMembers::Member> members) {
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    std::string text = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) text += ",\n";
        text += "      " + members[i].keyToken + " : " + members[i].valueText;
    }
    text += "\n    }";
    return text;
}

bool arrayOfObjects(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return false;
    return std::all_of(found->begin(), found->end(), [](const auto& element) { return element.is_object(); });
}

} // namespace

WordFixStoreError::WordFixStoreError(Kind kind, std::vector<std::int64_t> payload, std::string description)
    : std::runtime_error(description), kind_(kind), payload_(std::move(payload)), description_(std::move(description)) {}

WordFixStoreError WordFixStoreError::tooLarge(std::int64_t bytes) {
    return {Kind::tooLarge, {bytes}, LFormat("The words file is too large (%lld bytes).", {static_cast<long long>(bytes)})};
}
WordFixStoreError WordFixStoreError::unsupportedVersion(std::int64_t found, std::int64_t supported) {
    return {Kind::unsupportedVersion,
            {found, supported},
            LFormat("The words file is version %lld, but this build supports version %lld.",
                    {static_cast<long long>(found), static_cast<long long>(supported)})};
}
WordFixStoreError WordFixStoreError::tooManyEntries(std::int64_t count) {
    return {Kind::tooManyEntries, {count},
            LFormat("The words file holds too many entries (%lld).", {static_cast<long long>(count)})};
}
WordFixStoreError WordFixStoreError::symbolicLink() {
    return {Kind::symbolicLink, {}, L("Refusing to read or replace a linked words file.")};
}

WordFixStore::WordFixStore(const std::filesystem::path& url) : url_(url.lexically_normal()) {}

WordFixStore WordFixStore::besideFolders(const std::filesystem::path& foldersCatalog) {
    return WordFixStore(foldersCatalog.parent_path() / fileName);
}

WordFixStore WordFixStore::defaultStore() {
    return besideFolders(MeetingFolderStore::defaultStore().url());
}

std::optional<WordFix> WordFixStore::readEntry(const nlohmann::json& element) {
    if (!element.is_object()) return std::nullopt;
    const auto field = [&](const char* key) -> const nlohmann::json* {
        const auto found = element.find(key);
        return found == element.end() || found->is_null() ? nullptr : &*found;
    };
    const auto* id = field("id");
    const auto* kind = field("kind");
    const auto* writeAs = field("writeAs");
    const auto* createdAt = field("createdAt");
    if (!id || !kind || !writeAs || !createdAt || !id->is_string() || !kind->is_string() || !writeAs->is_string())
        return std::nullopt;
    WordFix fix;
    const auto parsedID = Uuid::parse(id->get<std::string>());
    const auto parsedKind = fromRaw<WordFix::Kind>(kind->get<std::string>());
    const auto created = readDate(*createdAt);
    if (!parsedID || !parsedKind || !created) return std::nullopt;
    fix.id = *parsedID;
    fix.kind = *parsedKind;
    fix.writeAs = writeAs->get<std::string>();
    fix.createdAt = *created;
    fix.updatedAt = *created;
    if (const auto* heard = field("heardAs")) {
        if (!heard->is_array()) return std::nullopt;
        for (const auto& phrase : *heard) {
            if (!phrase.is_string()) return std::nullopt;
            fix.heardAs.push_back(phrase.get<std::string>());
        }
    }
    if (const auto* folder = field("folderID")) {
        if (!folder->is_string()) return std::nullopt;
        fix.folderID = Uuid::parse(folder->get<std::string>());
        if (!fix.folderID) return std::nullopt;
    }
    for (const auto& [key, target] : {std::pair{"pinned", &fix.pinned}, std::pair{"learned", &fix.learned}}) {
        if (const auto* flag = field(key)) {
            if (!flag->is_boolean()) return std::nullopt;
            *target = flag->get<bool>();
        }
    }
    if (const auto* updated = field("updatedAt")) {
        const auto date = readDate(*updated);
        if (!date) return std::nullopt;
        fix.updatedAt = *date;
    }
    return fix;
}

std::vector<WordFix> WordFixStore::decode(std::string_view bytes) {
    if (bytes.size() > sizeLimit) throw WordFixStoreError::tooLarge(static_cast<std::int64_t>(bytes.size()));
    const auto json = parseJSONText(bytes);
    JSONObjectReader reader(json);
    const auto* versionValue = reader.find("version");
    if (!versionValue || !versionValue->is_number_integer())
        throw JSONDecodingError("version", "The words file has no whole-number version.");
    const auto* fixesValue = reader.find("fixes");
    if (!fixesValue || !fixesValue->is_array()) throw JSONDecodingError("fixes", "The words file has no list of fixes.");
    const auto found = versionValue->get<std::int64_t>();
    if (found != version) throw WordFixStoreError::unsupportedVersion(found, version);
    std::vector<WordFix> fixes;
    std::set<Uuid> seen;
    for (const auto& element : *fixesValue) {
        const auto entry = readEntry(element);
        if (!entry || !seen.insert(entry->id).second) continue;
        if (auto normal = entry->normalized()) fixes.push_back(std::move(*normal));
    }
    if (fixes.size() > WordFix::maximumEntryCount)
        throw WordFixStoreError::tooManyEntries(static_cast<std::int64_t>(fixes.size()));
    return fixes;
}

std::string WordFixStore::encode(const std::vector<WordFix>& fixes) {
    nlohmann::json file = nlohmann::json::object();
    auto entries = nlohmann::json::array();
    for (const auto& fix : fixes) entries.push_back(entryJSON(fix));
    file["fixes"] = std::move(entries);
    file["version"] = version;
    return writeJSON(file, JSONWriteOptions::library());
}

void WordFixStore::rejectSymbolicLink() const {
    struct stat info {};
    if (::lstat(url_.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        throw FileError("Cannot examine " + url_.string() + ": " + std::strerror(errno), errno);
    }
    if (S_ISLNK(info.st_mode)) throw WordFixStoreError::symbolicLink();
}

std::optional<std::string> WordFixStore::readFile() const {
    // The size is checked before anything is read, so a huge or special file is never read whole.
    const int fd = ::open(url_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) throw WordFixStoreError::symbolicLink();
        throw FileError("Cannot open " + url_.string() + ": " + std::strerror(errno), errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw FileError("Cannot examine " + url_.string(), errno);
    if (!S_ISREG(info.st_mode)) throw FileError(url_.string() + " is not a regular file.", EINVAL);
    if (static_cast<std::uintmax_t>(info.st_size) > sizeLimit)
        throw WordFixStoreError::tooLarge(static_cast<std::int64_t>(info.st_size));
    std::string bytes(sizeLimit + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw FileError("Cannot read " + url_.string(), errno);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

std::vector<WordFix> WordFixStore::load() const {
    std::error_code error;
    if (!std::filesystem::exists(url_, error)) return {};
    rejectSymbolicLink();
    const auto bytes = readFile();
    if (!bytes) return {};
    return decode(*bytes);
}

void WordFixStore::save(const std::vector<WordFix>& fixes) const {
    std::vector<WordFix> normal;
    for (const auto& fix : fixes)
        if (auto cleaned = fix.normalized()) normal.push_back(std::move(*cleaned));
    if (normal.size() > WordFix::maximumEntryCount)
        throw WordFixStoreError::tooManyEntries(static_cast<std::int64_t>(normal.size()));
    rejectSymbolicLink();
    std::error_code error;
    std::filesystem::create_directories(url_.parent_path(), error);
    if (error) throw FileError("Cannot create " + url_.parent_path().string() + ": " + error.message(), error.value());
    std::stable_sort(normal.begin(), normal.end(), [](const WordFix& a, const WordFix& b) {
        if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
        return a.id.uuidString() < b.id.uuidString();
    });
    const std::string encoded = encode(normal);
    LibraryWriteCoordinator::perform(url_, LibraryWriteCoordinator::Origin::app, [&] {
        std::optional<std::string> existing;
        try {
            existing = readFile();
        } catch (...) {
            existing.reset();
        }
        const std::string text = WordFixPreservation::preservingUnknownKeys(encoded, existing);
        if (text.size() > sizeLimit) throw WordFixStoreError::tooLarge(static_cast<std::int64_t>(text.size()));
        writeFileAtomically(url_, text, 0600);
        if (::chmod(url_.c_str(), 0600) != 0) throw FileError("Cannot protect " + url_.string(), errno);
    });
}

std::vector<WordFix> WordFixStore::update(const std::function<void(std::vector<WordFix>&)>& change) const {
    return LibraryWriteCoordinator::withLock([&] {
        std::vector<WordFix> fixes;
        struct stat info {};
        if (::lstat(url_.c_str(), &info) == 0) {
            rejectSymbolicLink();
            const auto bytes = readFile();
            if (bytes) fixes = decode(*bytes);
        } else if (errno != ENOENT) {
            throw FileError("Cannot examine " + url_.string() + ": " + std::strerror(errno), errno);
        }
        change(fixes);
        save(fixes);
        return fixes;
    });
}

std::string WordFixPreservation::preservingUnknownKeys(std::string_view encoded,
                                                       const std::optional<std::string>& existing) {
    const std::string plain(encoded);
    if (!existing) return plain;
    const auto previous = JSONTopLevelMembers::members(*existing);
    const auto fresh = JSONTopLevelMembers::members(encoded);
    if (!previous || !fresh) return plain;
    std::set<std::string> newKeys;
    for (const auto& member : *fresh) newKeys.insert(member.key);

    std::vector<JSONTopLevelMembers::Member> unknownTop;
    for (const auto& member : *previous)
        if (!knownFileKeys.count(member.key) && !newKeys.count(member.key)) unknownTop.push_back(member);

    std::map<Uuid, std::vector<JSONTopLevelMembers::Member>> unknownEntryMembers;
    std::vector<std::string> unreadable;
    const auto previousFixes =
        std::find_if(previous->begin(), previous->end(), [](const auto& member) { return member.key == "fixes"; });
    if (previousFixes != previous->end()) {
        if (const auto elements = JSONTopLevelMembers::arrayElements(previousFixes->valueText)) {
            for (const auto& element : *elements) {
                const auto members = JSONTopLevelMembers::members(element);
                if (!members) continue;
                const auto id = entryID(*members);
                if (id && isReadable(*members)) {
                    std::vector<JSONTopLevelMembers::Member> unknown;
                    for (const auto& member : *members)
                        if (!knownEntryKeys.count(member.key)) unknown.push_back(member);
                    if (!unknown.empty()) unknownEntryMembers[*id] = std::move(unknown);
                    continue;
                }
                unreadable.push_back(element);
            }
        }
    }

    std::optional<std::string> newFixes;
    std::size_t putBack = 0;
    if (!unknownEntryMembers.empty() || !unreadable.empty()) {
        const auto freshFixes =
            std::find_if(fresh->begin(), fresh->end(), [](const auto& member) { return member.key == "fixes"; });
        const auto elements = freshFixes == fresh->end() ? std::nullopt
                                                         : JSONTopLevelMembers::arrayElements(freshFixes->valueText);
        if (elements) {
            std::vector<std::string> texts;
            bool changed = false;
            for (const auto& element : *elements) {
                const auto members = JSONTopLevelMembers::members(element);
                const auto id = members ? entryID(*members) : std::nullopt;
                const auto extra = id ? unknownEntryMembers.find(*id) : unknownEntryMembers.end();
                if (members && id && extra != unknownEntryMembers.end()) {
                    std::set<std::string> has;
                    for (const auto& member : *members) has.insert(member.key);
                    auto all = *members;
                    std::vector<JSONTopLevelMembers::Member> remaining;
                    for (const auto& member : extra->second)
                        if (!has.count(member.key)) remaining.push_back(member);
                    if (!remaining.empty()) {
                        all.insert(all.end(), remaining.begin(), remaining.end());
                        texts.push_back(renderEntry(std::move(all)));
                        changed = true;
                        continue;
                    }
                }
                texts.push_back(element);
            }
            texts.insert(texts.end(), unreadable.begin(), unreadable.end());
            if (changed || !unreadable.empty()) {
                std::string text = "[\n";
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    if (i > 0) text += ",\n";
                    text += "    " + texts[i];
                }
                text += "\n  ]";
                newFixes = std::move(text);
                putBack = unreadable.size();
            }
        }
    }
    if (!newFixes && unknownTop.empty()) return plain;

    std::vector<JSONTopLevelMembers::Member> top = *fresh;
    if (newFixes)
        for (auto& member : top)
            if (member.key == "fixes") member.valueText = *newFixes;
    top.insert(top.end(), unknownTop.begin(), unknownTop.end());
    std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    std::string result = "{\n";
    for (std::size_t i = 0; i < top.size(); ++i) {
        if (i > 0) result += ",\n";
        result += "  " + top[i].keyToken + " : " + top[i].valueText;
    }
    result += "\n}";

    const auto merged = tryParseJSONText(result);
    const auto plainJSON = tryParseJSONText(plain);
    if (!merged || !merged->is_object() || !plainJSON || !plainJSON->is_object()) return plain;
    std::set<std::string> expectedKeys = newKeys;
    for (const auto& member : unknownTop) expectedKeys.insert(member.key);
    std::set<std::string> mergedKeys;
    for (const auto& [key, value] : merged->items()) mergedKeys.insert(key);
    if (mergedKeys != expectedKeys) return plain;
    if (!arrayOfObjects(*merged, "fixes") || !arrayOfObjects(*plainJSON, "fixes")) return plain;
    const auto& mergedFixes = (*merged)["fixes"];
    const auto& plainFixes = (*plainJSON)["fixes"];
    if (mergedFixes.size() != plainFixes.size() + putBack) return plain;
    for (std::size_t i = 0; i < plainFixes.size(); ++i) {
        for (const auto& [key, value] : plainFixes[i].items())
            if (!mergedFixes[i].contains(key)) return plain;
        const auto plainID = plainFixes[i].find("id");
        const auto mergedID = mergedFixes[i].find("id");
        const bool plainHas = plainID != plainFixes[i].end();
        const bool mergedHas = mergedID != mergedFixes[i].end();
        if (plainHas != mergedHas) return plain;
        if (plainHas) {
            const bool bothStrings = plainID->is_string() && mergedID->is_string();
            if (bothStrings ? *plainID != *mergedID : plainID->is_string() != mergedID->is_string()) return plain;
        }
    }
    return result;
}

} // namespace lumivane
