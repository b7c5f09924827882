#include "core/KeepOnDevice/LibraryKeptMeetingLookup.h"

#include <sys/stat.h>

namespace lumivane {

LibraryKeptMeetingLookup::LibraryKeptMeetingLookup(ArtifactStore store, KnownDirectory knownDirectory)
    : store_(std::move(store)), knownDirectory_(std::move(knownDirectory)) {}

bool LibraryKeptMeetingLookup::isKeptOnDevice(const Uuid& meetingID) const {
    return metadata(meetingID).keepOnDevice;
}

bool LibraryKeptMeetingLookup::hasProtectedText(const Uuid& meetingID) const {
    return !metadata(meetingID).requirements.empty();
}

MeetingMetadata LibraryKeptMeetingLookup::metadata(const Uuid& meetingID) const {
    if (knownDirectory_) {
        if (const auto hint = knownDirectory_(meetingID)) {
            std::optional<MeetingArtifacts> artifacts;
            try {
                artifacts = store_.artifacts(*hint);
            } catch (...) {
                artifacts.reset();
            }
            struct stat info {};
            if (artifacts && ::lstat((artifacts->directory() / "meeting.json").c_str(), &info) == 0) {
                // A record in the hinted folder that cannot be read fails the question: fail closed.
                auto record = store_.loadMetadata(*artifacts);
                if (record.id == meetingID) return record;
            }
        }
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(store_.rootDirectory(), error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().starts_with(".")) continue;
        try {
            const auto artifacts = store_.artifacts(it->path());
            auto record = store_.loadMetadata(artifacts);
            if (record.id == meetingID) return record;
        } catch (...) {
            continue;
        }
    }
    throw KeptMeetingLookupError();
}

} // namespace lumivane
