#pragma once

#include "core/KeepOnDevice/LinkedFolderClassifier.h"
#include "core/KeepOnDevice/OutboundGate.h"
#include "core/NetworkLog/NetworkRecorder.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace lumivane {

// What a linked-folder writer holds for one meeting and one folder.
struct LinkedFolderClearance {
    Uuid meetingID;
    std::filesystem::path directory;  // as passed to the gate
    LinkedFolderLocation location;
    bool includesKeptMeeting = false;
    OutboundClearance outbound;

    // True only for this meeting and the same folder (after "." and ".." are resolved; letter case counts).
    bool permits(const Uuid& meetingID, const std::filesystem::path& directory) const;
    std::string scrub(std::string_view text) const { return outbound.scrub(text); }
};

// A meeting that may not be written into a linked folder.
class KeptMeetingNotSavedToCloudFolder : public std::runtime_error {
public:
    enum class Reason {
        kept,            // kept on this computer, and the folder leaves it
        protectedText,   // the meeting holds protected text, which never goes to a linked folder
    };
    KeptMeetingNotSavedToCloudFolder(Uuid meetingID, CloudLocation location, Reason reason = Reason::kept);
    const Uuid& meetingID() const { return meetingID_; }
    const CloudLocation& location() const { return location_; }
    Reason reason() const { return reason_; }
    const std::string& errorDescription() const { return description_; }
    bool operator==(const KeptMeetingNotSavedToCloudFolder& other) const {
        return meetingID_ == other.meetingID_ && location_ == other.location_ && reason_ == other.reason_;
    }

private:
    Uuid meetingID_;
    CloudLocation location_;
    Reason reason_;
    std::string description_;
};

struct LinkedFolderGate {
    static constexpr double coalescingWindow = 600;
    // The user-defaults key of the person's choice to save kept meetings into one folder.
    static std::string allowKeptKey(const Uuid& folderID);

    static LinkedFolderClearance clear(const Uuid& meetingID, const std::filesystem::path& directory,
                                       std::shared_ptr<const KeptMeetingLookup> library,
                                       const LinkedFolderClassifier& classifier, bool personAllowedKeptHere,
                                       NetworkRecorder& recorder);
};

} // namespace lumivane
