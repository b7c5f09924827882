#include "storage/LumivaneStorageError.h"
#include "storage/MeetingSearchDocument.h"
#include "storage/MeetingSearchResult.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Error = LumivaneStorageError;

TEST(LumivaneStorageError, MessagesReadAsTheUserSeesThem) {
    const Uuid id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const struct {
        Error error;
        const char* message;
    } cases[] = {
        {Error::databaseURLMustBeAFile("https://example.com/x"),
         "The SQLite database URL must be a file URL: https://example.com/x"},
        {Error::unsupportedSchema(9, 8), "The database schema is version 9, but this build supports up to version 8."},
        {Error::sqlite(19, 275, "CHECK constraint failed: status", "upserting a meeting"),
         "SQLite failed while upserting a meeting (code 19, extended 275): CHECK constraint failed: status"},
        {Error::corruptData("Meeting upsert unexpectedly returned a row."),
         "The Lumivane database contains invalid data: Meeting upsert unexpectedly returned a row."},
        {Error::invalidValue("enhancedAt is outside SQLite's date range."),
         "Lumivane refused an invalid value: enhancedAt is outside SQLite's date range."},
        {Error::meetingNotFound(id), "No meeting exists with id e621e1f8-c36c-495a-93fc-0c247a3e6e5f."},
        {Error::invalidLimit(0), "A result limit must be greater than zero; received 0."},
        {Error::invalidLimit(-3), "A result limit must be greater than zero; received -3."},
        {Error::transactionRollbackFailed("first", "second"),
         "A database operation failed (first), then its rollback also failed (second)."},
        {Error::selfTestFailed("meeting round trip"), "The Lumivane storage self-test failed: meeting round trip"},
        {Error::databaseClosed(), "The Lumivane database is closed."},
        {Error::emptySearchQuery(), "A full-text search query must contain at least one non-whitespace character."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.message);
        EXPECT_STREQ(c.error.what(), c.message);
    }
}

TEST(MeetingSearchDocument, RawValuesAreExactAndCaseSensitive) {
    for (auto document : {MeetingSearchDocument::transcript, MeetingSearchDocument::rawNote,
                          MeetingSearchDocument::enhancedNote}) {
        EXPECT_EQ(fromRaw<MeetingSearchDocument>(rawValue(document)), document);
    }
    EXPECT_FALSE(fromRaw<MeetingSearchDocument>("Transcript"));
    EXPECT_FALSE(fromRaw<MeetingSearchDocument>(""));
}

TEST(MeetingSearchResult, AnAbsentTimestampDiffersFromZero) {
    MeetingSearchResult a{Uuid::random(), MeetingSearchDocument::rawNote, std::nullopt, "x", -1.5};
    MeetingSearchResult b = a;
    EXPECT_EQ(a, b);
    b.timestampMilliseconds = 0;
    EXPECT_NE(a, b);
}

} // namespace
} // namespace lumivane
