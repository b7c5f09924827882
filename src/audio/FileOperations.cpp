#include "audio/FileOperations.h"

#include "core/base/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane::audiofiles {

void throwErrno(const std::string& action, const std::filesystem::path& path, int error) {
    throw FileError("Could not " + action + " " + path.string() + ": " + std::strerror(error), error);
}

MappedFile::MappedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwErrno("open", path, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throwErrno("read", path, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throwErrno("read", path, EINVAL);
    }
    size_ = static_cast<std::size_t>(info.st_size);
    if (size_ > 0) {
        void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            throwErrno("map", path, error);
        }
        data_ = static_cast<const std::uint8_t*>(map);
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

ItemKind itemKind(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        throwErrno("inspect", path, errno);
    }
    ItemKind kind;
    kind.exists = true;
    kind.isSymbolicLink = S_ISLNK(info.st_mode);
    kind.isDirectory = S_ISDIR(info.st_mode);
    kind.isRegularFile = S_ISREG(info.st_mode);
    return kind;
}

bool itemExists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

void syncPath(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwErrno("open", path, errno);
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throwErrno("synchronise", path, error);
    }
    ::close(fd);
}

void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) throwErrno("move " + from.string() + " to", to, errno);
    // File systems without the flag: a hard link refuses an existing target just as well.
    if (::link(from.c_str(), to.c_str()) != 0) throwErrno("move " + from.string() + " to", to, errno);
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        throwErrno("move " + from.string() + " to", to, error);
    }
}

void removeFileIgnoringErrors(const std::filesystem::path& path) { ::unlink(path.c_str()); }

} // namespace lumivane::audiofiles
