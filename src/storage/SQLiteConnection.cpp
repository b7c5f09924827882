#include "storage/SQLiteConnection.h"

#include <sqlite3.h>

#include <climits>

namespace lumivane::storage {

// With extended result codes on, calls return extended codes; the error carries both forms apart.
int primaryCode(int result) { return result & 0xFF; }

SQLiteConnection::SQLiteConnection(const std::filesystem::path& path, bool readOnly) {
    const int flags = readOnly ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX)
                               : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (result != SQLITE_OK || handle == nullptr) {
        const std::string context = "opening " + path.filename().string();
        if (handle != nullptr) {
            std::string message = sqlite3_errmsg(handle);
            const int extended = sqlite3_extended_errcode(handle);
            sqlite3_close_v2(handle);
            throw LumivaneStorageError::sqlite(primaryCode(result), extended, std::move(message), context);
        }
        throw LumivaneStorageError::sqlite(primaryCode(result), result, sqlite3_errstr(result), context);
    }
    handle_ = handle;
    try {
        if (const int r = sqlite3_extended_result_codes(handle_, 1); r != SQLITE_OK) {
            throw errorFor(r, "enabling extended SQLite result codes");
        }
        if (const int r = sqlite3_busy_timeout(handle_, 5000); r != SQLITE_OK) {
            throw errorFor(r, "configuring SQLite's busy timeout");
        }
    } catch (...) {
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw;
    }
}

SQLiteConnection::~SQLiteConnection() {
    if (handle_ != nullptr) sqlite3_close_v2(handle_);
}

LumivaneStorageError SQLiteConnection::errorFor(int result, const std::string& context) const {
    if (handle_ == nullptr) return LumivaneStorageError::databaseClosed();
    return LumivaneStorageError::sqlite(primaryCode(result), sqlite3_extended_errcode(handle_),
                                        sqlite3_errmsg(handle_), context);
}

sqlite3* SQLiteConnection::requireHandle() const {
    if (handle_ == nullptr) throw LumivaneStorageError::databaseClosed();
    return handle_;
}

void SQLiteConnection::execute(const std::string& sql, const std::string& context) {
    sqlite3* handle = requireHandle();
    char* handedBack = nullptr;
    const int result = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &handedBack);
    const bool handedBackMessage = handedBack != nullptr;
    std::string message = handedBackMessage ? handedBack : "";
    sqlite3_free(handedBack);
    if (result != SQLITE_OK) {
        if (!handedBackMessage) message = sqlite3_errmsg(handle);
        throw LumivaneStorageError::sqlite(primaryCode(result), sqlite3_extended_errcode(handle), std::move(message),
                                           context);
    }
}

sqlite3_stmt* SQLiteConnection::prepare(const std::string& sql, const std::string& context) {
    sqlite3* handle = requireHandle();
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr);
    if (result != SQLITE_OK || statement == nullptr) {
        if (statement != nullptr) sqlite3_finalize(statement);
        throw LumivaneStorageError::sqlite(primaryCode(result), sqlite3_extended_errcode(handle),
                                           sqlite3_errmsg(handle), context);
    }
    return statement;
}

std::int64_t SQLiteConnection::scalarInt(const std::string& sql, const std::string& context) {
    return withStatement(sql, context, [&](SQLiteStatement& statement) {
        if (statement.step() == SQLiteStep::done) {
            throw LumivaneStorageError::corruptData("SQLite returned no value while " + context + ".");
        }
        const std::int64_t value = statement.int64At(0);
        if (statement.step() != SQLiteStep::done) {
            throw LumivaneStorageError::corruptData("SQLite returned multiple values while " + context + ".");
        }
        return value;
    });
}

std::string SQLiteConnection::scalarText(const std::string& sql, const std::string& context) {
    return withStatement(sql, context, [&](SQLiteStatement& statement) {
        if (statement.step() == SQLiteStep::done) {
            throw LumivaneStorageError::corruptData("SQLite returned no value while " + context + ".");
        }
        std::optional<std::string> value = statement.textAt(0);
        if (!value) throw LumivaneStorageError::corruptData("SQLite returned no text while " + context + ".");
        if (statement.step() != SQLiteStep::done) {
            throw LumivaneStorageError::corruptData("SQLite returned multiple values while " + context + ".");
        }
        return std::move(*value);
    });
}

std::int64_t SQLiteConnection::changes() const {
    if (handle_ == nullptr) return 0;
    return sqlite3_changes(handle_);
}

void SQLiteConnection::close() {
    if (handle_ == nullptr) return;
    const int result = sqlite3_close(handle_);
    if (result != SQLITE_OK) throw errorFor(result, "closing the database");
    handle_ = nullptr;
}

void rollBackAndRethrow(SQLiteConnection& connection, std::exception_ptr first) {
    try {
        connection.execute("ROLLBACK", "rolling back a transaction");
    } catch (...) {
        throw LumivaneStorageError::transactionRollbackFailed(describeError(first),
                                                              describeError(std::current_exception()));
    }
    std::rethrow_exception(first);
}

} // namespace lumivane::storage
