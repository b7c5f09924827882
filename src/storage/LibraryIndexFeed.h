#pragma once

#include "core/Library/ArtifactStore.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Words/WordFix.h"
#include "core/base/Uuid.h"
#include "core/concurrency/Clock.h"
#include "core/concurrency/SystemClock.h"
#include "storage/MeetingDatabase.h"
#include "storage/MeetingSearchResult.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumivane {

// Keeps the search index in step with the meeting folders, and searches it widened by the word book.
// It holds no state: what it knows is in the folders and in the index. Nothing here writes to the
// library; library-wide work reports problem texts, single-meeting work throws the first error.
// Database calls run on the database's own executor; file reads and parsing on the caller's thread.
struct LibraryIndexFeed {
    static constexpr int version = 1;
    // Written into the index file's "application_id" after a complete rebuild without problems; an
    // index carrying any other value is rebuilt whole.
    static constexpr std::int32_t stamp = 1008;

    struct Opened {
        std::shared_ptr<MeetingDatabase> database; // none when it could neither be opened nor recreated
        bool isNew = false;                        // this open created the file, or replaced an unreadable one
        std::optional<std::string> issue;          // the user's problem text when there is no database
    };

    // One meeting of the library as its folder holds it.
    struct LibraryMeeting {
        MeetingMetadata metadata;
        MeetingArtifacts artifacts;
    };

    // Opens the index, creating it when absent. A file that cannot be opened or migrated is moved aside
    // under a dated name (with its "-wal" and "-shm" files) and a new one is made in its place.
    static Opened open(const std::filesystem::path& url, Clock& clock = SystemClock::shared());

    // Whether the next reconciliation must index every meeting whole. Never fails: a doubt means yes.
    static bool needsFullRebuild(const Opened& opened);

    // Brings the index in line with `library` (every meeting of the library): meetings missing from the
    // index (all of them when `fullRebuild`) are indexed whole, the rows of the others refreshed, and
    // meetings no longer in the library removed. Returns the problems in the order they arose.
    static std::vector<std::string> reconcile(const std::vector<LibraryMeeting>& library, const ArtifactStore& store,
                                              MeetingDatabase& database, bool fullRebuild,
                                              Clock& clock = SystemClock::shared());

    // Indexes one meeting from its record and its folder's files.
    static void indexMeeting(const MeetingMetadata& metadata, const MeetingArtifacts& artifacts,
                             const ArtifactStore& store, MeetingDatabase& database,
                             Clock& clock = SystemClock::shared());

    // The typed notes alone: their lines, the links and the user's own to-dos found in them.
    static void indexMyNotes(std::string_view text, const Uuid& meetingID, MeetingDatabase& database,
                             Clock& clock = SystemClock::shared());
    // Clears the links and own to-dos of the typed notes; the indexed lines themselves stay.
    static void clearMyNotes(const Uuid& meetingID, MeetingDatabase& database, Clock& clock = SystemClock::shared());
    static void indexLinks(std::string_view text, const Uuid& meetingID, MeetingDatabase& database);
    static void indexOwnTodos(std::string_view text, const Uuid& meetingID, MeetingDatabase& database,
                              Clock& clock = SystemClock::shared());
    // Takes the typed notes' file date as the notes edit time while the index has none. Never fails.
    static void fillNotesEditedAt(const MeetingArtifacts& artifacts, const Uuid& meetingID,
                                  MeetingDatabase& database) noexcept;

    // --- Search ---

    // How many further queries the word book may add to one search.
    static constexpr std::size_t alternateQueryLimit = 12;

    // Meeting id → the id of the folder it is filed in; a meeting not in the map is outside folders.
    using MeetingFolders = std::unordered_map<Uuid, Uuid>;

    // The query and the forms the word book gives for it, each searched with `limit`, merged into one
    // ranked list without duplicates; snippets are shown with the fixes of the meeting's folder.
    // Throws the first error of any of the searches.
    static std::vector<MeetingSearchResult> search(MeetingDatabase& database, const std::vector<WordFix>& fixes,
                                                   const MeetingFolders& folders, const std::string& query,
                                                   std::int64_t limit);

    // Merges hit lists (the user's query first): one hit per place, the best score winning and, of
    // equal scores, the earlier list; then ordered as the index orders one query's hits.
    static std::vector<MeetingSearchResult> mergedSearchResults(const std::vector<std::vector<MeetingSearchResult>>& lists,
                                                                std::size_t limit);
};

} // namespace lumivane
