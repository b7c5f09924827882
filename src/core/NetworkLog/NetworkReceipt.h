#pragma once

#include "core/KeepOnDevice/LinkedFolderClassifier.h"
#include "core/NetworkLog/NetworkEntry.h"

#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// What left this computer for one meeting, in a few sentences shown under its note.
struct NetworkReceipt {
    enum class Kind { nothingLeft, nothingFromMeeting, sent };

    Kind kind = Kind::nothingLeft;
    std::vector<std::string> lines;

    bool operator==(const NetworkReceipt&) const = default;

    // nullopt when no honest receipt can be given: no note-written date, a log that begins after the
    // recording, or a note-written date before the recording.
    static std::optional<NetworkReceipt> make(const Uuid& meetingID, Instant startedAt, std::optional<Instant> readyAt,
                                              Instant coveredSince, const std::vector<NetworkEntry>& entries);
    static const std::string& nothingLeftLine();
};

// The place names that stand as hosts for copies saved into synced folders.
struct NetworkLocationNames {
    static constexpr const char* networkDrive = "a network drive";
    static constexpr const char* theCloud = "the cloud";
    static std::string name(const CloudLocation& location);
};

// "a", "a and b", "a, b, and c".
std::string joinedAsList(const std::vector<std::string>& items);

} // namespace lumivane
