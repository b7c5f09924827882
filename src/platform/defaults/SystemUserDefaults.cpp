#include "platform/defaults/SystemUserDefaults.h"

#include "core/base/AtomicFile.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// Holds an advisory lock on a file beside the settings for the length of one read-change-replace.
class FileLock {
public:
    explicit FileLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (fd_ < 0) throw FileError("Cannot open the settings lock " + path.string(), errno);
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                ::close(fd_);
                throw FileError("Cannot lock the settings.", error);
            }
        }
    }
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

} // namespace

SystemUserDefaults::SystemUserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path SystemUserDefaults::defaultFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (config != nullptr && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr ? home : "/") / ".config";
    }
    return base / "lumivane" / "defaults.json";
}

nlohmann::json SystemUserDefaults::readAll() const {
    try {
        const auto text = readRegularFile(file_);
        if (!text || text->size() > maximumFileBytes) return nlohmann::json::object();
        auto parsed = tryParseJSONText(*text);
        if (!parsed || !parsed->is_object()) return nlohmann::json::object();
        return std::move(*parsed);
    } catch (const FileError&) {
        return nlohmann::json::object();
    }
}

std::optional<nlohmann::json> SystemUserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto all = readAll();
    const auto it = all.find(key);
    if (it == all.end()) return std::nullopt;
    return *it;
}

void SystemUserDefaults::change(const std::function<void(nlohmann::json&)>& edit) {
    std::lock_guard lock(mutex_);
    createPrivateDirectories(file_.parent_path(), 0700);
    FileLock fileLock(file_.parent_path() / (file_.filename().string() + ".lock"));
    auto all = readAll();
    edit(all);
    writeFileAtomically(file_, writeJSON(all), 0600);
}

void SystemUserDefaults::setValue(std::string_view key, const nlohmann::json& value) {
    bool changed = false;
    change([&](nlohmann::json& all) {
        const auto it = all.find(key);
        changed = it == all.end() || *it != value;
        all[std::string(key)] = value;
    });
    if (changed) didChange(key, value);
}

void SystemUserDefaults::remove(std::string_view key) {
    bool changed = false;
    change([&](nlohmann::json& all) { changed = all.erase(std::string(key)) > 0; });
    if (changed) didChange(key, std::nullopt);
}

} // namespace lumivane
