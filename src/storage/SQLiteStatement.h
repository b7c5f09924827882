#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace lumivane::storage {

class SQLiteConnection;

// The result of one step: a row is ready, or the statement has run to its end.
enum class SQLiteStep { row, done };

// One prepared statement, alive only inside SQLiteConnection::withStatement. Parameter positions are
// SQLite's 1-based indexes, column positions 0-based. Every failure is a LumivaneStorageError carrying
// this statement's context phrase.
class SQLiteStatement {
public:
    SQLiteStatement(SQLiteConnection& connection, sqlite3_stmt* statement, std::string context);
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    void bind(std::string_view text, int index);
    void bind(std::int64_t value, int index);
    void bindNull(int index);
    // Conveniences over the three above: NULL when absent.
    void bindOptional(const std::optional<std::string>& text, int index);
    void bindOptional(const std::optional<std::int64_t>& value, int index);

    SQLiteStep step();
    void reset();
    void clearBindings();
    void finalizeChecked();
    // Finalises without reporting; used when the body has already failed.
    void finalizeUnchecked();

    // Column reads: 0 or absent once the statement is finalised. Text that is not valid UTF-8 is
    // repaired with U+FFFD, never refused.
    std::int64_t int64At(int column) const;
    double doubleAt(int column) const;
    std::optional<std::string> textAt(int column) const;
    bool isNull(int column) const;

    const std::string& context() const { return context_; }

private:
    [[noreturn]] void fail(int result) const;
    void check(int result) const;
    void requireStatement() const;

    SQLiteConnection* connection_;
    sqlite3_stmt* statement_;
    std::string context_;
};

// Replaces every maximal invalid UTF-8 subsequence with U+FFFD.
std::string repairedUtf8(const char* bytes, std::size_t length);

} // namespace lumivane::storage
