#include "audio/PrivateTemporaryFolder.h"

#include "audio/FileOperations.h"
#include "core/base/AtomicFile.h"
#include "core/base/Uuid.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {

std::filesystem::path privateRoot() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        return std::filesystem::path(runtime) / "lumivane";
    }
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        return std::filesystem::path(cache) / "lumivane" / "tmp";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/") / ".cache" / "lumivane" / "tmp";
}

} // namespace

std::filesystem::path makePrivateTemporaryFolder(const std::string& prefix) {
    const auto root = privateRoot();
    createPrivateDirectories(root, 0700);
    // The root must be ours and closed to others before anything goes in it.
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0) audiofiles::throwErrno("inspect", root, errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) audiofiles::throwErrno("use", root, EPERM);
    if ((info.st_mode & 077) != 0 && ::chmod(root.c_str(), 0700) != 0) audiofiles::throwErrno("protect", root, errno);
    const auto folder = root / (prefix + Uuid::random().uuidString());
    if (::mkdir(folder.c_str(), 0700) != 0) audiofiles::throwErrno("create", folder, errno);
    return folder;
}

} // namespace lumivane
