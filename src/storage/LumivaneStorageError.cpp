#include "storage/LumivaneStorageError.h"

namespace lumivane {

using Error = LumivaneStorageError;

Error Error::databaseURLMustBeAFile(std::string url) {
    Error error(Kind::databaseURLMustBeAFile);
    error.text_ = std::move(url);
    error.describe();
    return error;
}

Error Error::unsupportedSchema(std::int64_t found, std::int64_t supported) {
    Error error(Kind::unsupportedSchema);
    error.first_ = found;
    error.second_ = supported;
    error.describe();
    return error;
}

Error Error::sqlite(int code, int extendedCode, std::string message, std::string context) {
    Error error(Kind::sqlite);
    error.first_ = code;
    error.second_ = extendedCode;
    error.text_ = std::move(message);
    error.other_ = std::move(context);
    error.describe();
    return error;
}

Error Error::corruptData(std::string text) {
    Error error(Kind::corruptData);
    error.text_ = std::move(text);
    error.describe();
    return error;
}

Error Error::invalidValue(std::string text) {
    Error error(Kind::invalidValue);
    error.text_ = std::move(text);
    error.describe();
    return error;
}

Error Error::meetingNotFound(const Uuid& id) {
    Error error(Kind::meetingNotFound);
    error.meetingID_ = id;
    error.describe();
    return error;
}

Error Error::invalidLimit(std::int64_t limit) {
    Error error(Kind::invalidLimit);
    error.first_ = limit;
    error.describe();
    return error;
}

Error Error::transactionRollbackFailed(std::string original, std::string rollback) {
    Error error(Kind::transactionRollbackFailed);
    error.text_ = std::move(original);
    error.other_ = std::move(rollback);
    error.describe();
    return error;
}

Error Error::selfTestFailed(std::string text) {
    Error error(Kind::selfTestFailed);
    error.text_ = std::move(text);
    error.describe();
    return error;
}

Error Error::databaseClosed() {
    Error error(Kind::databaseClosed);
    error.describe();
    return error;
}

Error Error::emptySearchQuery() {
    Error error(Kind::emptySearchQuery);
    error.describe();
    return error;
}

void Error::describe() {
    switch (kind_) {
    case Kind::databaseURLMustBeAFile:
        description_ = "The SQLite database URL must be a file URL: " + text_;
        break;
    case Kind::unsupportedSchema:
        description_ = "The database schema is version " + std::to_string(first_) +
                       ", but this build supports up to version " + std::to_string(second_) + ".";
        break;
    case Kind::sqlite:
        description_ = "SQLite failed while " + other_ + " (code " + std::to_string(first_) + ", extended " +
                       std::to_string(second_) + "): " + text_;
        break;
    case Kind::corruptData:
        description_ = "The Lumivane database contains invalid data: " + text_;
        break;
    case Kind::invalidValue:
        description_ = "Lumivane refused an invalid value: " + text_;
        break;
    case Kind::meetingNotFound:
        description_ = "No meeting exists with id " + meetingID_.lowercased() + ".";
        break;
    case Kind::invalidLimit:
        description_ = "A result limit must be greater than zero; received " + std::to_string(first_) + ".";
        break;
    case Kind::transactionRollbackFailed:
        description_ = "A database operation failed (" + text_ + "), then its rollback also failed (" + other_ + ").";
        break;
    case Kind::selfTestFailed:
        description_ = "The Lumivane storage self-test failed: " + text_;
        break;
    case Kind::databaseClosed:
        description_ = "The Lumivane database is closed.";
        break;
    case Kind::emptySearchQuery:
        description_ = "A full-text search query must contain at least one non-whitespace character.";
        break;
    }
}

bool Error::operator==(const LumivaneStorageError& other) const {
    return kind_ == other.kind_ && text_ == other.text_ && other_ == other.other_ && first_ == other.first_ &&
           second_ == other.second_ && meetingID_ == other.meetingID_;
}

std::string describeError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unknown error occurred.";
    }
}

} // namespace lumivane
