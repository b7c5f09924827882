#include "storage/SQLiteConnection.h"

#include "support/TestEnvironment.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace lumivane::storage {
namespace {

using Kind = LumivaneStorageError::Kind;

template <typename F>
LumivaneStorageError errorOf(F&& f) {
    try {
        f();
    } catch (const LumivaneStorageError& error) {
        return error;
    }
    ADD_FAILURE() << "no LumivaneStorageError was thrown";
    return LumivaneStorageError::databaseClosed();
}

class SQLiteConnectionTest : public ::testing::Test {
protected:
    testing::TestEnvironment env;
    std::filesystem::path path = env.root() / "test.sqlite3";
};

TEST_F(SQLiteConnectionTest, OpeningInAMissingFolderFailsWithCantOpen) {
    const auto error = errorOf([&] { SQLiteConnection(env.root() / "missing" / "x.sqlite3", false); });
    EXPECT_EQ(error.kind(), Kind::sqlite);
    EXPECT_EQ(error.code(), SQLITE_CANTOPEN);
    EXPECT_EQ(error.context(), "opening x.sqlite3");
}

TEST_F(SQLiteConnectionTest, ReadOnlyNeedsAnExistingFileWhileReadWriteCreatesIt) {
    EXPECT_EQ(errorOf([&] { SQLiteConnection(path, true); }).kind(), Kind::sqlite);
    EXPECT_FALSE(std::filesystem::exists(path));
    SQLiteConnection writer(path, false);
    writer.execute("CREATE TABLE t (v INTEGER)", "creating");
    EXPECT_TRUE(std::filesystem::exists(path));
    SQLiteConnection reader(path, true);
    EXPECT_EQ(reader.scalarInt("SELECT COUNT(*) FROM t", "counting"), 0);
    const auto error = errorOf([&] { reader.execute("INSERT INTO t VALUES (1)", "writing read-only"); });
    EXPECT_EQ(error.code(), SQLITE_READONLY);
    EXPECT_EQ(error.context(), "writing read-only");
}

TEST_F(SQLiteConnectionTest, EmptyOrCommentOnlySqlIsAnErrorWithCodeZero) {
    SQLiteConnection connection(path, false);
    for (const char* sql : {"   ", "-- only a comment", ""}) {
        const auto error = errorOf([&] { connection.withStatement(sql, "preparing nothing", [](SQLiteStatement&) {}); });
        EXPECT_EQ(error.kind(), Kind::sqlite) << sql;
        EXPECT_EQ(error.code(), 0) << sql;
        EXPECT_EQ(error.context(), "preparing nothing");
    }
}

TEST_F(SQLiteConnectionTest, WithStatementRunsOnlyTheFirstStatementOfTheText) {
    SQLiteConnection connection(path, false);
    connection.execute("CREATE TABLE t (v INTEGER)", "creating");
    connection.withStatement("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)", "inserting",
                             [](SQLiteStatement& statement) { EXPECT_EQ(statement.step(), SQLiteStep::done); });
    EXPECT_EQ(connection.scalarInt("SELECT COUNT(*) FROM t", "counting"), 1);
}

TEST_F(SQLiteConnectionTest, ScalarReadsRefuseMissingNullAndRepeatedValues) {
    SQLiteConnection connection(path, false);
    connection.execute("PRAGMA foreign_keys = ON", "enabling");
    EXPECT_EQ(connection.scalarInt("PRAGMA foreign_keys", "reading"), 1);
    connection.execute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2);", "creating");
    EXPECT_EQ(errorOf([&] { connection.scalarInt("SELECT v FROM t WHERE v > 5", "looking"); }).text(),
              "SQLite returned no value while looking.");
    EXPECT_EQ(errorOf([&] { connection.scalarInt("SELECT v FROM t", "looking"); }).text(),
              "SQLite returned multiple values while looking.");
    EXPECT_EQ(errorOf([&] { connection.scalarText("SELECT NULL", "reading text"); }).text(),
              "SQLite returned no text while reading text.");
    EXPECT_EQ(connection.scalarText("SELECT 'wal'", "reading text"), "wal");
}

TEST_F(SQLiteConnectionTest, CloseTwiceIsHarmlessAndLaterCallsReportClosed) {
    SQLiteConnection connection(path, false);
    connection.close();
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(errorOf([&] { connection.execute("SELECT 1", "x"); }).kind(), Kind::databaseClosed);
    EXPECT_EQ(errorOf([&] { connection.scalarInt("SELECT 1", "x"); }).kind(), Kind::databaseClosed);
    EXPECT_EQ(connection.changes(), 0);
}

TEST_F(SQLiteConnectionTest, CloseFailsWithBusyWhileAStatementLivesAndStaysOpen) {
    SQLiteConnection connection(path, false);
    connection.withStatement("SELECT 1", "holding a statement", [&](SQLiteStatement&) {
        const auto error = errorOf([&] { connection.close(); });
        EXPECT_EQ(error.code(), SQLITE_BUSY);
        EXPECT_EQ(error.context(), "closing the database");
    });
    EXPECT_TRUE(connection.isOpen());
    connection.close();
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(SQLiteConnectionTest, BodyFailureIsRethrownAndTheStatementFinalised) {
    SQLiteConnection connection(path, false);
    EXPECT_THROW(connection.withStatement("SELECT 1", "x",
                                          [](SQLiteStatement&) -> int { throw std::runtime_error("body"); }),
                 std::runtime_error);
    connection.close(); // would be BUSY if the statement had been left alive
}

TEST_F(SQLiteConnectionTest, StatementErrorsCarryTheStatementContextAndCodes) {
    SQLiteConnection connection(path, false);
    connection.execute("CREATE TABLE t (v INTEGER NOT NULL)", "creating");
    const auto error = errorOf([&] {
        connection.withStatement("INSERT INTO t VALUES (?)", "saving a value", [](SQLiteStatement& statement) {
            statement.bindNull(1);
            statement.step();
        });
    });
    EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_NOTNULL);
    EXPECT_EQ(error.context(), "saving a value");
    EXPECT_NE(error.message().find("NOT NULL"), std::string::npos);
}

TEST_F(SQLiteConnectionTest, StatementCallsAfterFinaliseReportClosed) {
    SQLiteConnection connection(path, false);
    connection.withStatement("SELECT 1", "x", [](SQLiteStatement& statement) {
        statement.finalizeChecked();
        statement.finalizeChecked(); // second call does nothing
        EXPECT_EQ(errorOf([&] { statement.step(); }).kind(), Kind::databaseClosed);
        EXPECT_EQ(errorOf([&] { statement.bind(std::int64_t{1}, 1); }).kind(), Kind::databaseClosed);
        EXPECT_EQ(statement.int64At(0), 0);
        EXPECT_FALSE(statement.textAt(0));
    });
}

TEST_F(SQLiteConnectionTest, TextRoundTripsAndInvalidUtf8IsRepaired) {
    SQLiteConnection connection(path, false);
    connection.withStatement("SELECT ?, CAST(X'61FF62E282' AS TEXT), NULL", "reading",
                             [](SQLiteStatement& statement) {
                                 statement.bind(std::string_view("Zoë 会議"), 1);
                                 ASSERT_EQ(statement.step(), SQLiteStep::row);
                                 EXPECT_EQ(statement.textAt(0), "Zoë 会議");
                                 EXPECT_EQ(statement.textAt(1), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
                                 EXPECT_FALSE(statement.textAt(2));
                                 EXPECT_TRUE(statement.isNull(2));
                             });
}

TEST(RepairedUtf8, ReplacesEachMaximalInvalidSubsequence) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong: two bad bytes
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},                  // truncated four-byte form
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(repairedUtf8(c.in.data(), c.in.size()), c.out);
}

class TransactionTest : public SQLiteConnectionTest {
protected:
    void SetUp() override {
        connection = std::make_unique<SQLiteConnection>(path, false);
        connection->execute("CREATE TABLE t (v INTEGER PRIMARY KEY); CREATE TABLE d (v INTEGER PRIMARY KEY "
                            "REFERENCES t(v) DEFERRABLE INITIALLY DEFERRED); PRAGMA foreign_keys = ON;",
                            "creating");
    }
    std::int64_t count() { return connection->scalarInt("SELECT COUNT(*) FROM t", "counting"); }
    std::unique_ptr<SQLiteConnection> connection;
};

TEST_F(TransactionTest, CommitsTheBody) {
    transaction(*connection, [&] { connection->execute("INSERT INTO t VALUES (1)", "inserting"); });
    EXPECT_EQ(count(), 1);
}

TEST_F(TransactionTest, RollsBackWhenTheBodyFails) {
    EXPECT_THROW(transaction(*connection,
                             [&] {
                                 connection->execute("INSERT INTO t VALUES (1)", "inserting");
                                 throw std::runtime_error("body failed");
                             }),
                 std::runtime_error);
    EXPECT_EQ(count(), 0);
}

TEST_F(TransactionTest, RollsBackWhenTheCommitFails) {
    // A deferred foreign key is only checked at COMMIT.
    const auto error = errorOf([&] {
        transaction(*connection, [&] {
            connection->execute("INSERT INTO t VALUES (1)", "inserting");
            connection->execute("INSERT INTO d VALUES (42)", "inserting a dangling reference");
        });
    });
    EXPECT_EQ(error.context(), "committing a transaction");
    EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(count(), 0);
    // No transaction is left open.
    connection->execute("BEGIN IMMEDIATE; COMMIT;", "checking");
}

TEST_F(TransactionTest, AFailedRollbackReportsBothErrors) {
    const auto error = errorOf([&] {
        transaction(*connection, [&] {
            // Ending the transaction inside the body makes the ROLLBACK fail.
            connection->execute("COMMIT", "ending early");
            throw LumivaneStorageError::invalidValue("body failed");
        });
    });
    EXPECT_EQ(error.kind(), Kind::transactionRollbackFailed);
    EXPECT_EQ(error.original(), "Lumivane refused an invalid value: body failed");
    EXPECT_NE(error.rollback().find("SQLite failed while rolling back a transaction"), std::string::npos);
}

TEST_F(TransactionTest, ABeginThatFailsRunsNothingElse) {
    connection->execute("BEGIN", "holding a transaction");
    bool ran = false;
    const auto error = errorOf([&] { transaction(*connection, [&] { ran = true; }); });
    EXPECT_EQ(error.context(), "starting a transaction");
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace lumivane::storage
