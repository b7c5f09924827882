#include "platform/library_changed/SystemLibraryChangeChannel.h"

#include "core/base/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

bool fillAddress(const fs::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const auto& text = path.native();
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The folder must be ours and private: a folder another user could write to would let them stand
// in for the receiver.
void checkPrivateFolder(const fs::path& folder) {
    createPrivateDirectories(folder, 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) throw FileError("Cannot read the runtime folder " + folder.string(), errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        throw FileError("The runtime folder " + folder.string() + " is not private to this user.", EPERM);
    }
}

class SocketListening final : public LibraryChangeChannel::Listening {
public:
    SocketListening(int socketFd, int stopFd, fs::path path, LibraryChangeChannel::Receiver receiver)
        : socket_(socketFd), stop_(stopFd), path_(std::move(path)), receiver_(std::move(receiver)),
          thread_([this] { run(); }) {}

    ~SocketListening() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
        thread_.join();
        ::unlink(path_.c_str());
    }

private:
    void run() {
        pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
        while (true) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            if ((fds[0].revents & POLLIN) == 0) continue;
            receiveOne();
        }
    }

    void receiveOne() {
        char buffer[SystemLibraryChangeChannel::maximumMessageBytes + 1];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec io{buffer, sizeof buffer};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const auto received = ::recvmsg(socket_.get(), &message, MSG_DONTWAIT);
        if (received < 0) return;
        if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) return;
        const ucred* sender = nullptr;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS &&
                header->cmsg_len == CMSG_LEN(sizeof(ucred))) {
                sender = reinterpret_cast<const ucred*>(CMSG_DATA(header));
            }
        }
        if (sender == nullptr || sender->uid != ::geteuid()) return;
        receiver_(std::string(buffer, static_cast<std::size_t>(received)));
    }

    FileDescriptor socket_;
    FileDescriptor stop_;
    fs::path path_;
    LibraryChangeChannel::Receiver receiver_;
    std::thread thread_;
};

} // namespace

SystemLibraryChangeChannel::SystemLibraryChangeChannel(std::filesystem::path socketPath) : socketPath_(std::move(socketPath)) {}

std::filesystem::path SystemLibraryChangeChannel::defaultSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path base = runtime != nullptr && *runtime != '\0' ? fs::path(runtime) : fs::temp_directory_path() /
                                                                                          ("lumivane-" + std::to_string(::geteuid()));
    return base / "lumivane" / "library-changed.sock";
}

void SystemLibraryChangeChannel::post(std::string_view message) {
    if (message.size() > maximumMessageBytes) return;
    sockaddr_un address{};
    if (!fillAddress(socketPath_, address)) return;
    const FileDescriptor fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return;
    [[maybe_unused]] const auto sent =
        ::sendto(fd.get(), message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

std::unique_ptr<LibraryChangeChannel::Listening> SystemLibraryChangeChannel::listen(Receiver receiver) {
    checkPrivateFolder(socketPath_.parent_path());
    sockaddr_un address{};
    if (!fillAddress(socketPath_, address)) throw FileError("The socket path is too long: " + socketPath_.string(), ENAMETOOLONG);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw FileError("Cannot open the library-changed socket.", errno);
    FileDescriptor socketFd(fd);
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        throw FileError("Cannot ask for sender credentials.", errno);
    }
    // A socket left by an earlier run of this user is replaced; anything else in its place is not.
    struct stat info {};
    if (::lstat(socketPath_.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) throw FileError("Something else lies at " + socketPath_.string(), EEXIST);
        ::unlink(socketPath_.c_str());
    }
    const mode_t previous = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previous);
    if (bound != 0) throw FileError("Cannot listen at " + socketPath_.string(), bindError);
    const int stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) {
        ::unlink(socketPath_.c_str());
        throw FileError("Cannot create the stop event.", errno);
    }
    return std::make_unique<SocketListening>(socketFd.release(), stopFd, socketPath_, std::move(receiver));
}

} // namespace lumivane
