#include "storage/MeetingDatabase.h"
#include "core/text/UnicodeText.h"
#include "storage/StorageText.h"

#include <algorithm>

namespace lumivane {

using storage::SQLiteConnection;
using storage::SQLiteStatement;
using storage::SQLiteStep;

namespace {

// Every word becomes a quoted FTS5 prefix term (quotes inside doubled), joined by AND: the user's text
// can never reach FTS5 as an operator, a column filter or NEAR.
std::string fullTextMatchExpression(const std::string& query) {
    const std::vector<std::string> pieces = text::splitOnWhitespace(query);
    if (pieces.empty()) throw LumivaneStorageError::emptySearchQuery();
    std::string expression;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) expression += " AND ";
        expression += '"';
        for (char c : pieces[i]) {
            if (c == '"') expression += '"';
            expression += c;
        }
        expression += "\"*";
    }
    return expression;
}

void appendResults(SQLiteConnection& connection, const std::string& sql, const std::string& context,
                   MeetingSearchDocument document, bool hasTimestamp, const std::string& expression,
                   std::int64_t limit, std::vector<MeetingSearchResult>& results) {
    connection.withStatement(sql, context, [&](SQLiteStatement& statement) {
        statement.bind(expression, 1);
        statement.bind(limit, 2);
        while (statement.step() == SQLiteStep::row) {
            const auto idText = statement.textAt(0);
            const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
            const int snippetColumn = hasTimestamp ? 2 : 1;
            auto snippet = statement.textAt(snippetColumn);
            if (!id || !snippet) {
                throw LumivaneStorageError::corruptData("An FTS result has invalid identifying data.");
            }
            MeetingSearchResult result;
            result.meetingID = *id;
            result.document = document;
            if (hasTimestamp) result.timestampMilliseconds = statement.int64At(1);
            result.snippet = std::move(*snippet);
            result.score = statement.doubleAt(snippetColumn + 1);
            results.push_back(std::move(result));
        }
    });
}

void appendTranscriptSearchResults(const std::string& expression, std::int64_t limit,
                                   std::vector<MeetingSearchResult>& results, SQLiteConnection& connection) {
    appendResults(connection,
                  "SELECT s.meeting_id, s.t_start_ms, snippet(transcript_fts, 0, '[', ']', ' … ', 24), "
                  "bm25(transcript_fts) AS rank "
                  "FROM transcript_fts JOIN transcript_segments s ON s.id = transcript_fts.rowid "
                  "WHERE transcript_fts MATCH ? "
                  "ORDER BY rank, s.meeting_id, s.ordinal "
                  "LIMIT ?",
                  "searching transcripts", MeetingSearchDocument::transcript, true, expression, limit, results);
}

void appendRawNoteSearchResults(const std::string& expression, std::int64_t limit,
                                std::vector<MeetingSearchResult>& results, SQLiteConnection& connection) {
    appendResults(connection,
                  "SELECT r.meeting_id, r.t_ms, snippet(raw_note_lines_fts, 0, '[', ']', ' … ', 24), "
                  "bm25(raw_note_lines_fts) AS rank "
                  "FROM raw_note_lines_fts JOIN raw_note_lines r ON r.id = raw_note_lines_fts.rowid "
                  "WHERE raw_note_lines_fts MATCH ? "
                  "ORDER BY rank, r.meeting_id, r.ordinal "
                  "LIMIT ?",
                  "searching raw notes", MeetingSearchDocument::rawNote, true, expression, limit, results);
}

void appendEnhancedNoteSearchResults(const std::string& expression, std::int64_t limit,
                                     std::vector<MeetingSearchResult>& results, SQLiteConnection& connection) {
    appendResults(connection,
                  "SELECT n.meeting_id, snippet(notes_fts, 0, '[', ']', ' … ', 24), bm25(notes_fts) AS rank "
                  "FROM notes_fts JOIN notes n ON n.rowid = notes_fts.rowid "
                  "WHERE notes_fts MATCH ? "
                  "ORDER BY rank, n.meeting_id "
                  "LIMIT ?",
                  "searching enhanced notes", MeetingSearchDocument::enhancedNote, false, expression, limit,
                  results);
}

bool comesBefore(const MeetingSearchResult& a, const MeetingSearchResult& b) {
    if (a.score != b.score) return a.score < b.score;
    if (a.meetingID != b.meetingID) return a.meetingID.lowercased() < b.meetingID.lowercased();
    if (a.document != b.document) return rawValue(a.document) < rawValue(b.document);
    return a.timestampMilliseconds.value_or(-1) < b.timestampMilliseconds.value_or(-1);
}

} // namespace

std::vector<MeetingSearchResult> MeetingDatabase::search(const std::string& query, std::int64_t limit) {
    if (limit < 1) throw LumivaneStorageError::invalidLimit(limit);
    const std::string expression = fullTextMatchExpression(query);
    return withConnection([&](SQLiteConnection& connection) {
        std::vector<MeetingSearchResult> results;
        appendTranscriptSearchResults(expression, limit, results, connection);
        appendRawNoteSearchResults(expression, limit, results, connection);
        appendEnhancedNoteSearchResults(expression, limit, results, connection);
        std::stable_sort(results.begin(), results.end(), comesBefore);
        if (results.size() > static_cast<std::size_t>(limit)) results.resize(static_cast<std::size_t>(limit));
        return results;
    });
}

} // namespace lumivane
