#include "storage/SQLiteStatement.h"

#include "storage/SQLiteConnection.h"

#include <sqlite3.h>

#include <climits>

namespace lumivane::storage {

SQLiteStatement::SQLiteStatement(SQLiteConnection& connection, sqlite3_stmt* statement, std::string context)
    : connection_(&connection), statement_(statement), context_(std::move(context)) {}

SQLiteStatement::~SQLiteStatement() { finalizeUnchecked(); }

void SQLiteStatement::fail(int result) const {
    if (statement_ == nullptr) throw LumivaneStorageError::databaseClosed();
    throw connection_->errorFor(result, context_);
}

void SQLiteStatement::check(int result) const {
    if (result != SQLITE_OK) fail(result);
}

void SQLiteStatement::requireStatement() const {
    if (statement_ == nullptr) throw LumivaneStorageError::databaseClosed();
}

void SQLiteStatement::bind(std::string_view text, int index) {
    requireStatement();
    if (text.size() > static_cast<std::size_t>(INT_MAX)) fail(SQLITE_TOOBIG);
    check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

void SQLiteStatement::bind(std::int64_t value, int index) {
    requireStatement();
    check(sqlite3_bind_int64(statement_, index, value));
}

void SQLiteStatement::bindNull(int index) {
    requireStatement();
    check(sqlite3_bind_null(statement_, index));
}

void SQLiteStatement::bindOptional(const std::optional<std::string>& text, int index) {
    if (text) {
        bind(std::string_view(*text), index);
    } else {
        bindNull(index);
    }
}

void SQLiteStatement::bindOptional(const std::optional<std::int64_t>& value, int index) {
    if (value) {
        bind(*value, index);
    } else {
        bindNull(index);
    }
}

SQLiteStep SQLiteStatement::step() {
    requireStatement();
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return SQLiteStep::row;
    if (result == SQLITE_DONE) return SQLiteStep::done;
    fail(result);
}

void SQLiteStatement::reset() {
    requireStatement();
    check(sqlite3_reset(statement_));
}

void SQLiteStatement::clearBindings() {
    requireStatement();
    check(sqlite3_clear_bindings(statement_));
}

void SQLiteStatement::finalizeChecked() {
    if (statement_ == nullptr) return;
    sqlite3_stmt* statement = statement_;
    statement_ = nullptr;
    const int result = sqlite3_finalize(statement);
    if (result != SQLITE_OK) throw connection_->errorFor(result, "finalizing statement for " + context_);
}

void SQLiteStatement::finalizeUnchecked() {
    if (statement_ == nullptr) return;
    sqlite3_finalize(statement_);
    statement_ = nullptr;
}

std::int64_t SQLiteStatement::int64At(int column) const {
    if (statement_ == nullptr) return 0;
    return sqlite3_column_int64(statement_, column);
}

double SQLiteStatement::doubleAt(int column) const {
    if (statement_ == nullptr) return 0;
    return sqlite3_column_double(statement_, column);
}

bool SQLiteStatement::isNull(int column) const {
    if (statement_ == nullptr) return true;
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::optional<std::string> SQLiteStatement::textAt(int column) const {
    if (statement_ == nullptr || sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) return std::nullopt;
    const int length = sqlite3_column_bytes(statement_, column);
    return repairedUtf8(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

std::string repairedUtf8(const char* bytes, std::size_t length) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    std::string out;
    out.reserve(length);
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    std::size_t i = 0;
    while (i < length) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Lead byte: how many continuation bytes follow, and the valid range of the first of them
        // (which rules out overlong forms, surrogates and values above U+10FFFF).
        std::size_t need = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead == 0xE0) {
            need = 2, low = 0xA0;
        } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
            need = 2;
        } else if (lead == 0xED) {
            need = 2, high = 0x9F;
        } else if (lead == 0xF0) {
            need = 3, low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            need = 3;
        } else if (lead == 0xF4) {
            need = 3, high = 0x8F;
        } else {
            out += replacement;
            ++i;
            continue;
        }
        std::size_t taken = 1;
        bool valid = true;
        for (std::size_t k = 0; k < need; ++k) {
            if (i + taken >= length) {
                valid = false;
                break;
            }
            const unsigned char c = data[i + taken];
            const unsigned char lo = k == 0 ? low : 0x80;
            const unsigned char hi = k == 0 ? high : 0xBF;
            if (c < lo || c > hi) {
                valid = false;
                break;
            }
            ++taken;
        }
        if (valid) {
            out.append(bytes + i, taken);
        } else {
            // The maximal valid prefix of a sequence is replaced by one U+FFFD.
            out += replacement;
        }
        i += taken;
    }
    return out;
}

} // namespace lumivane::storage
