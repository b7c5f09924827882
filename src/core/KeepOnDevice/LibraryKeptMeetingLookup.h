#pragma once

#include "core/KeepOnDevice/KeptMeetingLookup.h"
#include "core/Library/ArtifactStore.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace lumivane {

// The kept-meeting questions answered from the library on disk, with no cache: the hinted folder
// first, then a scan of the meetings folder.
class LibraryKeptMeetingLookup final : public KeptMeetingLookup {
public:
    using KnownDirectory = std::function<std::optional<std::filesystem::path>(const Uuid&)>;

    explicit LibraryKeptMeetingLookup(ArtifactStore store, KnownDirectory knownDirectory = {});

    bool isKeptOnDevice(const Uuid& meetingID) const override;
    bool hasProtectedText(const Uuid& meetingID) const override;

private:
    MeetingMetadata metadata(const Uuid& meetingID) const;

    ArtifactStore store_;
    KnownDirectory knownDirectory_;
};

} // namespace lumivane
