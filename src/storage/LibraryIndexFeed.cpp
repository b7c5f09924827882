#include "storage/LibraryIndexFeed.h"

#include "core/Edits/MeetingEdits.h"
#include "core/Hub/HubNoteItems.h"
#include "core/Notes/LiveNoteLines.h"
#include "core/Notes/RawNotesParser.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <unordered_set>

namespace lumivane {

namespace fs = std::filesystem;

namespace {

const char* const companionSuffixes[] = {"-wal", "-shm"};

bool entryExists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string pathWithSuffix(const fs::path& path, const char* suffix) { return path.string() + suffix; }

// Renames without ever replacing what stands at `to`.
bool moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename.
    if (entryExists(to)) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string utcStampText(Instant now) {
    const auto seconds = static_cast<std::time_t>(std::floor(now.secondsSince1970()));
    std::tm fields {};
    ::gmtime_r(&seconds, &fields);
    char text[32];
    if (std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &fields) == 0) return "0";
    return text;
}

// Keeps an index file that cannot be opened beside it under a dated name, with its "-wal" and "-shm"
// files under the same name, so that the set still opens together and nothing of it is lost.
// Returns false when the file itself could not be moved; its companions are then left alone.
bool moveIndexAside(const fs::path& url, Instant now) {
    const std::string base = url.string() + ".unreadable-" + utcStampText(now);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        bool taken = entryExists(target);
        for (const char* suffix : companionSuffixes) taken = taken || entryExists(target + suffix);
        if (taken) continue;
        if (!moveWithoutReplacing(url, target)) {
            if (errno == EEXIST) continue;
            return false;
        }
        for (const char* suffix : companionSuffixes) {
            const std::string companion = pathWithSuffix(url, suffix);
            if (entryExists(companion)) moveWithoutReplacing(companion, target + suffix);
        }
        return true;
    }
    return false;
}

std::string currentErrorDescription() { return describeError(std::current_exception()); }

std::string problemText(const Uuid& meetingID, const std::string& description) {
    return meetingID.lowercased() + ": " + description;
}

bool isSealed(const MeetingMetadata& metadata) {
    return std::find(metadata.requirements.begin(), metadata.requirements.end(),
                     ArtifactStore::sealedFolderRequirement) != metadata.requirements.end();
}

// The meetings a note links to. The reader of the application's meeting links is not part of this
// build yet, so a note links nowhere and indexing a note clears the links it held.
std::vector<MeetingLinkRecord> linkedMeetings(std::string_view /*text*/) { return {}; }

} // namespace

LibraryIndexFeed::Opened LibraryIndexFeed::open(const fs::path& url, Clock& clock) {
    const bool existed = entryExists(url);
    try {
        return Opened{std::make_shared<MeetingDatabase>(url, clock), !existed, std::nullopt};
    } catch (...) {
        if (!existed) {
            return Opened{nullptr, false, "The search index could not be created: " + currentErrorDescription()};
        }
    }
    moveIndexAside(url, clock.now());
    try {
        return Opened{std::make_shared<MeetingDatabase>(url, clock), true, std::nullopt};
    } catch (...) {
        return Opened{nullptr, false, "The search index could not be rebuilt: " + currentErrorDescription()};
    }
}

bool LibraryIndexFeed::needsFullRebuild(const Opened& opened) {
    if (opened.isNew) return true;
    if (!opened.database) return false;
    try {
        return opened.database->feedStamp() != stamp;
    } catch (...) {
        return true;
    }
}

std::vector<std::string> LibraryIndexFeed::reconcile(const std::vector<LibraryMeeting>& library,
                                                     const ArtifactStore& store, MeetingDatabase& database,
                                                     bool fullRebuild, Clock& clock) {
    std::unordered_set<Uuid> indexed;
    try {
        for (const MeetingMetadata& meeting : database.listMeetings()) indexed.insert(meeting.id);
    } catch (...) {
        return {"The search index could not be read: " + currentErrorDescription()};
    }

    std::vector<std::string> problems;
    std::unordered_set<Uuid> inLibrary;
    for (const LibraryMeeting& meeting : library) {
        inLibrary.insert(meeting.metadata.id);
        try {
            if (!fullRebuild && indexed.count(meeting.metadata.id) != 0) {
                database.upsertMeeting(meeting.metadata);
            } else {
                indexMeeting(meeting.metadata, meeting.artifacts, store, database, clock);
            }
        } catch (...) {
            problems.push_back(problemText(meeting.metadata.id, currentErrorDescription()));
        }
    }

    for (const Uuid& id : indexed) {
        if (inLibrary.count(id) != 0) continue;
        try {
            database.deleteMeeting(id);
        } catch (...) {
            problems.push_back(problemText(id, currentErrorDescription()));
        }
    }

    if (fullRebuild && problems.empty()) {
        try {
            database.setFeedStamp(stamp);
        } catch (...) {
            problems.push_back("The search index could not be stamped: " + currentErrorDescription());
        }
    }
    return problems;
}

void LibraryIndexFeed::indexMeeting(const MeetingMetadata& metadata, const MeetingArtifacts& artifacts,
                                    const ArtifactStore& store, MeetingDatabase& database, Clock& clock) {
    const Uuid& id = metadata.id;
    database.upsertMeeting(metadata);
    fillNotesEditedAt(artifacts, id, database);

    if (metadata.hasProtectedText()) {
        // Its texts are held in a form this build leaves alone: no file of the folder is read, and
        // what the index may still hold of its typed notes goes.
        database.eraseTypedNoteText({id});
        indexLinks({}, id, database);
        indexOwnTodos({}, id, database, clock);
        if (isSealed(metadata)) database.eraseProtectedItemWords({id});
        return;
    }

    // Existence is tested on the plain path (a link counts as present); the store then refuses what
    // it does not trust, which fails the meeting.
    if (entryExists(artifacts.transcript())) {
        const std::optional<MeetingEdits> edits = MeetingEdits::read(artifacts.directory(), id);
        TranscriptDocument transcript = store.loadTranscript(artifacts);
        if (edits) transcript = edits->applied(transcript);
        database.replaceTranscript(transcript);
    }

    if (entryExists(artifacts.rawNotes())) {
        const std::string text = store.loadText(artifacts.rawNotes());
        indexMyNotes(text, id, database, clock);
    } else {
        clearMyNotes(id, database, clock);
    }

    std::optional<std::string> writtenNote;
    if (entryExists(artifacts.enhancedNotes())) {
        writtenNote = store.loadText(artifacts.enhancedNotes());
    } else if (entryExists(artifacts.smartSummary())) {
        writtenNote = store.loadText(artifacts.smartSummary());
    }
    if (!writtenNote) return;
    database.saveEnhancedNotes(*writtenNote, id, clock.now());
}

void LibraryIndexFeed::indexMyNotes(std::string_view text, const Uuid& meetingID, MeetingDatabase& database,
                                    Clock& clock) {
    const std::vector<RawNote> notes = RawNotesParser::parse(text);
    database.replaceRawNotes(notes, meetingID);
    indexLinks(text, meetingID, database);
    indexOwnTodos(text, meetingID, database, clock);
}

void LibraryIndexFeed::clearMyNotes(const Uuid& meetingID, MeetingDatabase& database, Clock& clock) {
    indexLinks({}, meetingID, database);
    indexOwnTodos({}, meetingID, database, clock);
}

void LibraryIndexFeed::indexLinks(std::string_view text, const Uuid& meetingID, MeetingDatabase& database) {
    database.replaceLinks(text.empty() ? std::vector<MeetingLinkRecord>{} : linkedMeetings(text), meetingID);
}

void LibraryIndexFeed::indexOwnTodos(std::string_view text, const Uuid& meetingID, MeetingDatabase& database,
                                     Clock& clock) {
    const LiveNoteLines lines(text);
    database.replaceTodos(HubNoteItems::openTodosInOwnNote(lines.text()), HubItemSource::own, meetingID);
    const Instant now = clock.now();
    database.replaceDoneTodos(HubNoteItems::doneTodosInOwnNote(lines.text()), HubItemSource::own, meetingID, now);
}

void LibraryIndexFeed::fillNotesEditedAt(const MeetingArtifacts& artifacts, const Uuid& meetingID,
                                         MeetingDatabase& database) noexcept {
    struct stat info {};
    // Only the typed notes file itself: a link in its place is not the meeting's note.
    if (::lstat(artifacts.rawNotes().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    const Instant modified = Instant::fromSecondsSince1970(static_cast<double>(info.st_mtim.tv_sec) +
                                                           static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
    try {
        database.setNotesEditedAt(modified, meetingID, true);
    } catch (...) {
        // The edit time is a convenience; the meeting is indexed without it.
    }
}

} // namespace lumivane
