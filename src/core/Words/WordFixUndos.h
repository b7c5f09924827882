#pragma once

#include "core/Library/ArtifactStore.h"
#include "core/Words/WordFixMatcher.h"
#include "core/Words/WordFixUndo.h"

#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// How many meetings a word fix would change, and the notice that says so.
struct WordFixImpact {
    struct Meeting {
        Uuid id;
        std::optional<Uuid> folderID;
        MeetingArtifacts artifacts;
    };
    static long long meetingsChanged(const WordFix& fix, const std::vector<Meeting>& meetings);
    static std::string line(long long count);
    static const std::string& keepsSavedWords();
    static bool meetingHasMatch(const WordFixMatcher& matcher, const MeetingArtifacts& artifacts);
};

// Stores one undone occurrence of a fix in the meeting's record.
struct WordFixUndos {
    // True when the undo was written; false when nothing was written: a record of another meeting, an
    // undo already stored, or a meeting whose text is sealed (its record cannot carry undos yet).
    static bool record(const WordFixUndo& undo, const Uuid& meetingID, const MeetingArtifacts& artifacts,
                       const ArtifactStore& store);
};

} // namespace lumivane
