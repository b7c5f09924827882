#include "core/KeepOnDevice/NoteWritingToolsSource.h"

#include "core/base/AtomicFile.h"
#include "core/json/JSONReading.h"

#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace lumivane {

namespace {

constexpr const char* sealedFolderRequirement = "sealed-folder/1";
constexpr off_t recordSizeLimit = 4 * 1024 * 1024;

struct Entry {
    std::array<std::string, 2> stamp;
    NoteWritingToolsSource::Facts facts;
};

struct Cache {
    std::mutex lock;
    std::map<std::string, Entry> entries;
};

Cache& cache() {
    static Cache shared;
    return shared;
}

std::string stampOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return "-";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%lld@%lld.%09ld", static_cast<long long>(info.st_size),
                  static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec);
    return buffer;
}

// Reads the record the way the meeting store does: a regular, unlinked file of at most 4 MiB.
std::optional<nlohmann::json> readRecord(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > recordSizeLimit)
        return std::nullopt;
    try {
        const auto bytes = readRegularFile(file);
        if (!bytes) return std::nullopt;
        auto json = tryParseJSONText(*bytes);
        if (!json || !json->is_object()) return std::nullopt;
        return json;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

NoteWritingToolsSource::Facts read(const std::filesystem::path& directory) {
    const auto record = readRecord(directory / "meeting.json");
    if (!record) return {true, false, false};
    NoteWritingToolsSource::Facts facts;
    if (const auto kept = record->find("keepOnDevice"); kept != record->end())
        facts.kept = kept->is_boolean() ? kept->get<bool>() : true;
    const auto requirements = record->find("requires");
    if (requirements == record->end()) return facts;
    if (!requirements->is_array()) {
        facts.locked = true;
        return facts;
    }
    for (const auto& element : *requirements)
        if (element.is_string() && element.get<std::string>() == sealedFolderRequirement) {
            facts.sealed = true;
            return facts;
        }
    facts.locked = !requirements->empty();
    return facts;
}

} // namespace

NoteWritingToolsMode NoteWritingTools::mode(bool switchOn, bool kept, bool locked, bool sealed) {
    if (kept || locked || sealed) return NoteWritingToolsMode::off;
    return switchOn ? NoteWritingToolsMode::complete : NoteWritingToolsMode::system;
}

NoteWritingToolsSource::Facts NoteWritingToolsSource::facts(const std::filesystem::path& directory) {
    const std::array<std::string, 2> stamp{stampOf(directory / "meeting.json"), stampOf(directory / "raw-notes.md")};
    const std::string key = directory.string();
    auto& shared = cache();
    {
        std::lock_guard guard(shared.lock);
        const auto found = shared.entries.find(key);
        if (found != shared.entries.end() && found->second.stamp == stamp) return found->second.facts;
    }
    const Facts facts = read(directory);
    std::lock_guard guard(shared.lock);
    shared.entries[key] = Entry{stamp, facts};
    if (shared.entries.size() > cacheLimit) {
        std::map<std::string, Entry> fresh;
        fresh[key] = Entry{stamp, facts};
        shared.entries = std::move(fresh);
    }
    return facts;
}

NoteWritingToolsMode NoteWritingToolsSource::mode(const std::filesystem::path& directory, bool switchOn) {
    const auto read = facts(directory);
    return NoteWritingTools::mode(switchOn, read.kept, read.locked, read.sealed);
}

std::size_t NoteWritingToolsSource::cachedFolderCount() {
    auto& shared = cache();
    std::lock_guard guard(shared.lock);
    return shared.entries.size();
}

} // namespace lumivane
