#include "storage/MeetingDatabase.h"

#include "core/base/AtomicFile.h"
#include "core/concurrency/SystemClock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lumivane {

using storage::SQLiteConnection;
using storage::SQLiteStatement;
using storage::SQLiteStep;

namespace {

// Only a path naming a file will do; a URL of another scheme handed over as text is refused too.
std::filesystem::path standardizedFileURL(const std::filesystem::path& url) {
    const std::string text = url.string();
    const auto schemeEnd = text.find("://");
    const bool looksLikeURL = schemeEnd != std::string::npos && schemeEnd > 0 &&
                              text.find('/') == schemeEnd + 1;
    if (text.empty() || looksLikeURL || !url.has_filename() || url.filename() == "." || url.filename() == "..") {
        throw LumivaneStorageError::databaseURLMustBeAFile(text);
    }
    return std::filesystem::absolute(url).lexically_normal();
}

// SQLite gives new database files (and, copying them, their journals) 0644; creating the empty file
// ourselves first keeps the whole family owner-only from the first byte.
void createPrivateFileIfMissing(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno == EEXIST) return;
    throw FileError("Could not create " + path.string() + ": " + std::strerror(errno), errno);
}

void restrictToOwner(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        throw FileError("Could not inspect " + path.string() + ": " + std::strerror(errno), errno);
    }
    if (!S_ISREG(info.st_mode)) return;
    if (::chmod(path.c_str(), 0600) != 0) {
        throw FileError("Could not set the permissions of " + path.string() + ": " + std::strerror(errno), errno);
    }
}

std::filesystem::path dataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* entry = ::getpwuid(::getuid());
        if (entry == nullptr || entry->pw_dir == nullptr) {
            throw FileError("The home folder could not be found.", ENOENT);
        }
        home = entry->pw_dir;
    }
    return std::filesystem::path(home) / ".local" / "share";
}

} // namespace

Clock& MeetingDatabase::defaultClock() { return SystemClock::shared(); }

MeetingDatabase::MeetingDatabase(const std::filesystem::path& url, Clock& clock) : clock_(&clock) {
    const std::filesystem::path path = standardizedFileURL(url);
    createPrivateDirectories(path.parent_path());
    createPrivateFileIfMissing(path);
    auto connection = std::make_unique<SQLiteConnection>(path, false);
    configure(*connection);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        restrictToOwner(path.string() + suffix);
    }
    url_ = path;
    connection_ = std::move(connection);
}

MeetingDatabase::MeetingDatabase(const std::filesystem::path& url, ReadOnly, Clock& clock) : clock_(&clock) {
    const std::filesystem::path path = standardizedFileURL(url);
    url_ = path;
    connection_ = std::make_unique<SQLiteConnection>(path, true);
}

MeetingDatabase::~MeetingDatabase() { executor_.shutdown(); }

std::filesystem::path MeetingDatabase::defaultDatabaseURL() {
    const std::filesystem::path data = dataHome();
    createPrivateDirectories(data);
    return data / "lumivane" / "lumivane.sqlite3";
}

SQLiteConnection& MeetingDatabase::requireConnection() {
    if (!connection_) throw LumivaneStorageError::databaseClosed();
    return *connection_;
}

std::int64_t MeetingDatabase::schemaVersion() {
    return withConnection([](SQLiteConnection& connection) {
        return connection.scalarInt("PRAGMA user_version", "reading the schema version");
    });
}

void MeetingDatabase::shutdown() {
    executor_.sync([this] {
        if (!connection_) return;
        connection_->close();
        connection_.reset();
    });
}

std::int64_t MeetingDatabase::unixMilliseconds(Instant date, const std::string& field) {
    const double product = date.secondsSince1970() * 1000.0;
    // std::round rounds halves away from zero.
    const double rounded = std::round(product);
    if (!std::isfinite(product) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) {
        throw LumivaneStorageError::invalidValue(field + " is outside SQLite's date range.");
    }
    return static_cast<std::int64_t>(rounded);
}

bool MeetingDatabase::deleteMeeting(const Uuid& id) {
    return withConnection([&](SQLiteConnection& connection) {
        connection.withStatement("DELETE FROM meetings WHERE id = ?", "deleting a meeting",
                                 [&](SQLiteStatement& statement) {
                                     statement.bind(id.lowercased(), 1);
                                     if (statement.step() != SQLiteStep::done) {
                                         throw LumivaneStorageError::corruptData(
                                             "Meeting deletion unexpectedly returned a row.");
                                     }
                                 });
        return connection.changes() > 0;
    });
}

bool MeetingDatabase::meetingExists(const Uuid& id, SQLiteConnection& connection) {
    return connection.withStatement("SELECT 1 FROM meetings WHERE id = ?", "checking for a meeting",
                                    [&](SQLiteStatement& statement) {
                                        statement.bind(id.lowercased(), 1);
                                        if (statement.step() == SQLiteStep::done) return false;
                                        if (statement.step() != SQLiteStep::done) {
                                            throw LumivaneStorageError::corruptData(
                                                "A meeting id matched multiple rows.");
                                        }
                                        return true;
                                    });
}

void MeetingDatabase::requireMeeting(const Uuid& id, SQLiteConnection& connection) {
    if (!meetingExists(id, connection)) throw LumivaneStorageError::meetingNotFound(id);
}

void MeetingDatabase::deleteRows(const char* table, const Uuid& meetingID, const std::string& context,
                                 SQLiteConnection& connection) {
    connection.withStatement(std::string("DELETE FROM ") + table + " WHERE meeting_id = ?", context,
                             [&](SQLiteStatement& statement) {
                                 statement.bind(meetingID.lowercased(), 1);
                                 if (statement.step() != SQLiteStep::done) {
                                     throw LumivaneStorageError::corruptData(
                                         "Row deletion unexpectedly returned a row.");
                                 }
                             });
}

void MeetingDatabase::refuseProtectedWords(const Uuid& meetingID) const {
    if (protectedMeetings_.count(meetingID) != 0) {
        throw LumivaneStorageError::invalidValue("This meeting's words are not indexed.");
    }
}

void MeetingDatabase::requireWordsAccepted(const Uuid& meetingID) const {
    refuseProtectedWords(meetingID);
    if (seenMeetings_.count(meetingID) == 0) {
        throw LumivaneStorageError::invalidValue("This meeting's words are not indexed until its record is.");
    }
}

std::uint64_t MeetingDatabase::addHubItemsObserver(HubItemsObserver observer) {
    std::lock_guard lock(observersMutex_);
    const std::uint64_t token = nextObserverToken_++;
    hubItemsObservers_.emplace(token, std::move(observer));
    return token;
}

void MeetingDatabase::removeHubItemsObserver(std::uint64_t token) {
    std::lock_guard lock(observersMutex_);
    hubItemsObservers_.erase(token);
}

void MeetingDatabase::notifyHubItemsChanged() {
    std::vector<HubItemsObserver> observers;
    {
        std::lock_guard lock(observersMutex_);
        for (const auto& [token, observer] : hubItemsObservers_) observers.push_back(observer);
    }
    // The write has committed; an observer's failure is its own and must not make the write look failed.
    for (const auto& observer : observers) {
        try {
            observer();
        } catch (...) {
        }
    }
}

} // namespace lumivane
