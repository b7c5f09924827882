#pragma once

#include "storage/LumivaneStorageError.h"
#include "storage/SQLiteStatement.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace lumivane::storage {

// One open SQLite database handle over the C interface. Not copyable; its owner serialises all calls.
// Every failure becomes a LumivaneStorageError carrying SQLite's codes, its message and a phrase of what
// the caller was doing.
class SQLiteConnection {
public:
    // Opens (read-write also creates) the file at `path`, with extended result codes and a 5 s busy
    // time-out. A failure leaves no handle behind.
    SQLiteConnection(const std::filesystem::path& path, bool readOnly);
    // Closes a handle still held, without reporting.
    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection&) = delete;
    SQLiteConnection& operator=(const SQLiteConnection&) = delete;

    // Runs SQL text that may hold several statements.
    void execute(const std::string& sql, const std::string& context);

    // Prepares the first statement of `sql`, runs `body` with it and finalises it. A body failure is
    // rethrown after an unchecked finalise; a finalise failure replaces the body's result.
    template <typename Body>
    auto withStatement(const std::string& sql, const std::string& context, Body&& body)
        -> std::invoke_result_t<Body, SQLiteStatement&> {
        using Result = std::invoke_result_t<Body, SQLiteStatement&>;
        SQLiteStatement statement(*this, prepare(sql, context), context);
        if constexpr (std::is_void_v<Result>) {
            try {
                body(statement);
            } catch (...) {
                statement.finalizeUnchecked();
                throw;
            }
            statement.finalizeChecked();
        } else {
            auto runBody = [&]() -> Result {
                try {
                    return body(statement);
                } catch (...) {
                    statement.finalizeUnchecked();
                    throw;
                }
            };
            Result result = runBody();
            statement.finalizeChecked();
            return result;
        }
    }

    std::int64_t scalarInt(const std::string& sql, const std::string& context);
    std::string scalarText(const std::string& sql, const std::string& context);

    // Rows changed by the last write statement; 0 without a handle.
    std::int64_t changes() const;

    // Closes with sqlite3_close: fails (and stays open) while a statement is alive.
    void close();

    bool isOpen() const { return handle_ != nullptr; }
    sqlite3* handle() const { return handle_; }

    // The error of a failed call on this handle: `sqlite` with the connection's extended code and
    // message, or `databaseClosed` when the handle is gone.
    LumivaneStorageError errorFor(int result, const std::string& context) const;

private:
    sqlite3_stmt* prepare(const std::string& sql, const std::string& context);
    sqlite3* requireHandle() const;

    sqlite3* handle_ = nullptr;
};

// The primary result code of a (possibly extended) SQLite result.
int primaryCode(int result);

// Rolls back after `first` failed a transaction and rethrows it; when the rollback fails too, throws
// transactionRollbackFailed with both descriptions.
[[noreturn]] void rollBackAndRethrow(SQLiteConnection& connection, std::exception_ptr first);

// Runs `body` between "BEGIN IMMEDIATE" and "COMMIT", rolling back when the body or the commit fails.
template <typename Body>
auto transaction(SQLiteConnection& connection, Body&& body) -> std::invoke_result_t<Body> {
    using Result = std::invoke_result_t<Body>;
    connection.execute("BEGIN IMMEDIATE", "starting a transaction");
    if constexpr (std::is_void_v<Result>) {
        try {
            body();
            connection.execute("COMMIT", "committing a transaction");
        } catch (...) {
            rollBackAndRethrow(connection, std::current_exception());
        }
    } else {
        try {
            Result result = body();
            connection.execute("COMMIT", "committing a transaction");
            return result;
        } catch (...) {
            rollBackAndRethrow(connection, std::current_exception());
        }
    }
}

} // namespace lumivane::storage
