#pragma once

#include "core/base/Uuid.h"

#include <cstdint>
#include <exception>
#include <string>

namespace lumivane {

// The one error of the index database. Each case carries its payload and a fixed English message.
class LumivaneStorageError : public std::exception {
public:
    enum class Kind {
        databaseURLMustBeAFile,
        unsupportedSchema,
        sqlite,
        corruptData,
        invalidValue,
        meetingNotFound,
        invalidLimit,
        transactionRollbackFailed,
        selfTestFailed,
        databaseClosed,
        emptySearchQuery,
    };

    static LumivaneStorageError databaseURLMustBeAFile(std::string url);
    static LumivaneStorageError unsupportedSchema(std::int64_t found, std::int64_t supported);
    static LumivaneStorageError sqlite(int code, int extendedCode, std::string message, std::string context);
    static LumivaneStorageError corruptData(std::string text);
    static LumivaneStorageError invalidValue(std::string text);
    static LumivaneStorageError meetingNotFound(const Uuid& id);
    static LumivaneStorageError invalidLimit(std::int64_t limit);
    static LumivaneStorageError transactionRollbackFailed(std::string original, std::string rollback);
    static LumivaneStorageError selfTestFailed(std::string text);
    static LumivaneStorageError databaseClosed();
    static LumivaneStorageError emptySearchQuery();

    Kind kind() const { return kind_; }

    // Payloads; each is meaningful only for the cases named.
    const std::string& text() const { return text_; } // URL, corruptData, invalidValue, selfTestFailed
    std::int64_t found() const { return first_; }      // unsupportedSchema
    std::int64_t supported() const { return second_; } // unsupportedSchema
    int code() const { return static_cast<int>(first_); }         // sqlite
    int extendedCode() const { return static_cast<int>(second_); } // sqlite
    const std::string& message() const { return text_; }           // sqlite
    const std::string& context() const { return other_; }          // sqlite
    const Uuid& meetingID() const { return meetingID_; }            // meetingNotFound
    std::int64_t limit() const { return first_; }                   // invalidLimit
    const std::string& original() const { return text_; }          // transactionRollbackFailed
    const std::string& rollback() const { return other_; }         // transactionRollbackFailed

    // The user-facing message; always present.
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const LumivaneStorageError& other) const;

private:
    explicit LumivaneStorageError(Kind kind) : kind_(kind) {}
    void describe();

    Kind kind_;
    std::string text_;
    std::string other_;
    std::int64_t first_ = 0;
    std::int64_t second_ = 0;
    Uuid meetingID_;
    std::string description_;
};

// The description a caller shows for any error thrown through the index: the message of a storage
// error, the text of any other exception.
std::string describeError(const std::exception_ptr& error);

} // namespace lumivane
