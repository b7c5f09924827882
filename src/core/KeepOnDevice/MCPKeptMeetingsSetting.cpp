#include "core/KeepOnDevice/MCPKeptMeetingsSetting.h"

#include "core/base/AtomicFile.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

void MCPKeptMeetingsSetting::write(bool readsKeptMeetings, const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw FileError("Refusing to replace " + file.string() + ": it is not a regular file.", EACCES);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) throw FileError("Cannot create " + file.parent_path().string() + ": " + error.message(), error.value());
    nlohmann::json setting = {{"readsKeptMeetings", readsKeptMeetings}, {"version", 1}};
    writeFileAtomically(file, writeJSON(setting), 0600);
    if (::chmod(file.c_str(), 0600) != 0) throw FileError("Cannot protect " + file.string(), errno);
}

bool MCPKeptMeetingsSetting::readsKeptMeetings(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (static_cast<std::uintmax_t>(info.st_size) > sizeLimit) return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::string bytes(sizeLimit + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (filled > sizeLimit) return false;
    bytes.resize(filled);
    const auto json = tryParseJSONText(bytes);
    if (!json || !json->is_object()) return false;
    const auto version = json->find("version");
    if (version == json->end() || !version->is_number()) return false;
    if (std::trunc(version->get<double>()) != 1.0) return false;
    const auto reads = json->find("readsKeptMeetings");
    if (reads == json->end() || !reads->is_boolean()) return false;
    return reads->get<bool>();
}

} // namespace lumivane
