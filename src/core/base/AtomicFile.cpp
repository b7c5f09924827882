#include "core/base/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace lumivane {
namespace {

[[noreturn]] void fail(const std::string& action, const std::filesystem::path& path, int error) {
    throw FileError(action + " " + path.string() + ": " + std::strerror(error), error);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

void writeAll(int fd, std::string_view data, const std::filesystem::path& path) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("Could not write", path, errno);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

void syncFolder(const std::filesystem::path& folder) {
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

} // namespace

void writeFileAtomically(const std::filesystem::path& target, std::string_view contents, mode_t mode) {
    const auto folder = target.parent_path();
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    Descriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0) fail("Could not create a temporary file for", target, errno);
    const std::filesystem::path temporary = pattern;
    try {
        if (::fchmod(fd.get(), mode) != 0) fail("Could not set the mode of", temporary, errno);
        writeAll(fd.get(), contents, temporary);
        if (::fsync(fd.get()) != 0) fail("Could not sync", temporary, errno);
        if (::close(fd.release()) != 0) fail("Could not close", temporary, errno);
        if (::rename(temporary.c_str(), target.c_str()) != 0) fail("Could not replace", target, errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    syncFolder(folder);
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        fail("Could not open", path, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail("Could not inspect", path, errno);
    if (!S_ISREG(info.st_mode)) throw FileError("Not a regular file: " + path.string(), EINVAL);
    std::string contents;
    contents.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail("Could not read", path, errno);
        }
        if (got == 0) break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    return contents;
}

void createPrivateDirectories(const std::filesystem::path& folder, mode_t mode) {
    if (folder.empty()) return;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) throw FileError("Not a folder: " + folder.string(), ENOTDIR);
        return;
    }
    createPrivateDirectories(folder.parent_path(), mode);
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) fail("Could not create", folder, errno);
}

} // namespace lumivane
