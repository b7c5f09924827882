#include "mcp/LumivaneMCP.h"

#include "core/ConnectAIApp/MCPClientApp.h"
#include "core/ConnectAIApp/MCPConnections.h"
#include "core/ConnectAIApp/MCPUsageLog.h"
#include "core/KeepOnDevice/MCPKeptMeetingsSetting.h"
#include "core/Library/LibraryLocation.h"
#include "mcp/MCPLibrary.h"
#include "mcp/MCPServer.h"
#include "platform/library_changed/LibraryChangeNotification.h"
#include "platform/library_changed/SystemLibraryChangeChannel.h"
#include "storage/MeetingDatabase.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Lines of a file descriptor, without their "\n" or "\r\n"; a last line without an ending counts.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    bool next(std::string& line) {
        for (;;) {
            auto newline = buffer_.find('\n', scanned_);
            if (newline != std::string::npos) {
                line.assign(buffer_, 0, newline);
                buffer_.erase(0, newline + 1);
                scanned_ = 0;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            scanned_ = buffer_.size();
            if (ended_) {
                if (buffer_.empty()) return false;
                line.swap(buffer_);
                buffer_.clear();
                scanned_ = 0;
                return true;
            }
            char chunk[65536];
            auto count = ::read(fd_, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0)
                ended_ = true;
            else
                buffer_.append(chunk, static_cast<std::size_t>(count));
        }
    }

private:
    int fd_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    bool ended_ = false;
};

std::shared_ptr<MeetingDatabase> openIndex(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    try {
        return std::make_shared<MeetingDatabase>(file, MeetingDatabase::readOnly);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

int LumivaneMCP::main(const std::vector<std::string>& arguments, int input, int output, int error) {
    auto fail = [&] { writeAll(error, failureLine); };
    std::shared_ptr<MeetingDatabase> database;
    try {
        auto root = LibraryLocation::libraryDirectory();
        MCPLibrary library{ArtifactStore((root / "meetings").lexically_normal())};
        database = openIndex(root / "lumivane.sqlite3");
        library.database = database;
        library.folderStore = MeetingFolderStore((root / "folders.json").lexically_normal());
        library.didSave = [](const Uuid& meetingID) {
            SystemLibraryChangeChannel channel;
            LibraryChangeNotification::post(channel, meetingID);
        };
        library.keptSettingURL = MCPKeptMeetingsSetting::url(root);
        library.wordFixStore = WordFixStore((root / WordFixStore::fileName).lexically_normal());
        library.connectionsURL = MCPConnections::url(root);

        MCPServer server(std::move(library), mcp_client_app::fromLaunchArguments(arguments),
                         MCPUsageLog::fromLibraryRoot(root));
        LineReader reader(input);
        std::string line;
        while (reader.next(line)) {
            auto reply = server.handle(line);
            if (!reply) continue;
            if (!writeAll(output, *reply + "\n")) {
                fail();
                return 0;
            }
        }
    } catch (...) {
        fail();
        return 0;
    }
    if (database) {
        try {
            database->shutdown();
        } catch (...) {
            fail();
        }
    }
    return 0;
}

} // namespace lumivane
