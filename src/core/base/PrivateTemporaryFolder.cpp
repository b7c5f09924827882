#include "core/base/PrivateTemporaryFolder.h"

#include "core/base/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {
bool isOwnPrivateFolder(const std::filesystem::path& folder) {
    struct stat info{};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}
} // namespace

std::filesystem::path privateRuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && isOwnPrivateFolder(runtime))
        return std::filesystem::path(runtime) / "lumivane";
    std::filesystem::path cache;
    if (const char* xdgCache = std::getenv("XDG_CACHE_HOME"); xdgCache && *xdgCache == '/') cache = xdgCache;
    else if (const char* home = std::getenv("HOME"); home && *home == '/') cache = std::filesystem::path(home) / ".cache";
    else throw FileError("No private folder for temporary files: neither XDG_RUNTIME_DIR nor HOME is set", ENOENT);
    return cache / "lumivane" / "tmp";
}

std::filesystem::path makePrivateTemporaryFolder(std::string_view prefix) {
    const auto parent = privateRuntimeFolder();
    createPrivateDirectories(parent, 0700);
    // The parent is ours alone; refuse one that another user owns or that is a link, and close one left open.
    if (!isOwnPrivateFolder(parent)) throw FileError("Not a private folder: " + parent.string(), EPERM);
    struct stat info{};
    if (::lstat(parent.c_str(), &info) == 0 && (info.st_mode & 077) != 0 && ::chmod(parent.c_str(), 0700) != 0) {
        throw FileError("Could not protect " + parent.string(), errno);
    }
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw FileError("Could not create a folder in " + parent.string(), errno);
    return pattern;
}

PrivateTemporaryFolder::PrivateTemporaryFolder(std::string_view prefix) : path_(makePrivateTemporaryFolder(prefix)) {}

PrivateTemporaryFolder::~PrivateTemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace lumivane
