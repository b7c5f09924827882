#include "platform/trash/SystemTrash.h"

#include "core/base/AtomicFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
    throw FileError(what + " " + path.string() + ": " + std::strerror(error), error);
}

dev_t deviceOf(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) fail("Could not inspect", path, errno);
    return info.st_dev;
}

// The mount point holding `path`: the highest ancestor on the same device.
fs::path topDirectory(const fs::path& path) {
    const dev_t device = deviceOf(path);
    fs::path top = path.parent_path();
    while (top != top.root_path()) {
        struct stat info {};
        if (::lstat(top.parent_path().c_str(), &info) != 0 || info.st_dev != device) break;
        top = top.parent_path();
    }
    return top;
}

void makePrivateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail("Could not create", folder, errno);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) fail("Could not inspect", folder, errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) fail("Refusing to use", folder, EPERM);
}

// Path percent-encoding of the trash info file: everything but unreserved characters and "/".
std::string percentEncoded(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string localDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

fs::path infoFileFor(const fs::path& trashed) {
    return trashed.parent_path().parent_path() / "info" / (trashed.filename().string() + ".trashinfo");
}

} // namespace

SystemTrash::SystemTrash(fs::path homeTrash) : homeTrash_(std::move(homeTrash)) {
    if (homeTrash_.empty()) {
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (dataHome != nullptr && dataHome[0] == '/') {
            homeTrash_ = fs::path(dataHome) / "Trash";
        } else {
            homeTrash_ = fs::path(home != nullptr ? home : "/") / ".local/share/Trash";
        }
    }
}

fs::path SystemTrash::trashFolderFor(const fs::path& item) const {
    const fs::path absolute = fs::absolute(item).lexically_normal();
    std::error_code ignored;
    fs::create_directories(homeTrash_.parent_path(), ignored);
    struct stat home {};
    if (::stat(homeTrash_.parent_path().c_str(), &home) == 0 && home.st_dev == deviceOf(absolute)) return homeTrash_;

    const fs::path top = topDirectory(absolute);
    const fs::path shared = top / ".Trash";
    struct stat info {};
    if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0) {
        return shared / std::to_string(::getuid());
    }
    return top / (".Trash-" + std::to_string(::getuid()));
}

std::optional<fs::path> SystemTrash::trashItem(const fs::path& item) {
    const fs::path absolute = fs::absolute(item).lexically_normal();
    const fs::path folder = trashFolderFor(absolute);
    const bool inHome = folder == homeTrash_;
    makePrivateFolder(folder);
    makePrivateFolder(folder / "files");
    makePrivateFolder(folder / "info");

    const std::string pathInInfo =
        inHome ? absolute.string() : absolute.lexically_relative(topDirectory(absolute)).string();
    const std::string record =
        "[Trash Info]\nPath=" + percentEncoded(pathInInfo) + "\nDeletionDate=" + localDateTime() + "\n";

    const std::string stem = absolute.stem().string();
    const std::string extension = absolute.extension().string();
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string name =
            attempt == 1 ? absolute.filename().string() : stem + "." + std::to_string(attempt) + extension;
        const fs::path info = folder / "info" / (name + ".trashinfo");
        // Creating the record exclusively reserves the name against other trashers.
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            fail("Could not record the trashing of", absolute, errno);
        }
        const ssize_t written = ::write(fd, record.data(), record.size());
        const int writeError = errno;
        ::close(fd);
        if (written != static_cast<ssize_t>(record.size())) {
            ::unlink(info.c_str());
            fail("Could not record the trashing of", absolute, written < 0 ? writeError : EIO);
        }
        const fs::path target = folder / "files" / name;
        if (::renameat2(AT_FDCWD, absolute.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            const int error = errno;
            ::unlink(info.c_str());
            if (error == EEXIST) continue;
            fail("Could not move to the Trash", absolute, error);
        }
        return target;
    }
    fail("Could not find a free name in the Trash for", absolute, EEXIST);
}

void SystemTrash::restoreItem(const fs::path& trashed, const fs::path& original) {
    if (::renameat2(AT_FDCWD, trashed.c_str(), AT_FDCWD, original.c_str(), RENAME_NOREPLACE) != 0) {
        fail("Could not restore " + trashed.string() + " to", original, errno);
    }
    ::unlink(infoFileFor(trashed).c_str());
}

} // namespace lumivane
