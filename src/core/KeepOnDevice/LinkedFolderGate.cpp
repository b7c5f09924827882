#include "core/KeepOnDevice/LinkedFolderGate.h"

#include "core/Localization/Localization.h"
#include "core/Localization/LocalizedFormat.h"
#include "core/NetworkLog/NetworkReceipt.h"

namespace lumivane {

namespace {

std::string describe(const CloudLocation& location, KeptMeetingNotSavedToCloudFolder::Reason reason) {
    if (reason == KeptMeetingNotSavedToCloudFolder::Reason::protectedText)
        return L("This meeting holds protected text, so it was not saved to this folder.");
    return LFormat("This meeting is kept on this computer, so it was not saved to this folder, %@",
                   {location.becausePhrase()}) +
           " " + L("Choose Save Them Here Too on the folder's page to allow it.");
}

// The path with "." and ".." resolved and no trailing separator.
std::string standardized(const std::filesystem::path& path) {
    auto normal = path.lexically_normal();
    if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
    return normal.string();
}

} // namespace

KeptMeetingNotSavedToCloudFolder::KeptMeetingNotSavedToCloudFolder(Uuid meetingID, CloudLocation location,
                                                                   Reason reason)
    : std::runtime_error(describe(location, reason)),
      meetingID_(meetingID),
      location_(std::move(location)),
      reason_(reason),
      description_(what()) {}

bool LinkedFolderClearance::permits(const Uuid& meeting, const std::filesystem::path& folder) const {
    if (outbound.exit != OutboundExit::linkedFolder || !outbound.covers(meeting) || meetingID != meeting) return false;
    return standardized(directory) == standardized(folder);
}

std::string LinkedFolderGate::allowKeptKey(const Uuid& folderID) {
    return "linkedFolder.saveKeptMeetingsHere." + folderID.uuidString();
}

LinkedFolderClearance LinkedFolderGate::clear(const Uuid& meetingID, const std::filesystem::path& directory,
                                              std::shared_ptr<const KeptMeetingLookup> library,
                                              const LinkedFolderClassifier& classifier, bool personAllowedKeptHere,
                                              NetworkRecorder& recorder) {
    const auto location = classifier.classify(directory);
    const bool allowsKept = !location.isCloud() || personAllowedKeptHere;
    OutboundClearance outbound;
    try {
        outbound = OutboundGate::clear(OutboundExit::linkedFolder, {meetingID}, library, false, allowsKept);
    } catch (const MeetingIsKeptOnDevice&) {
        // A folder on this computer has no cloud to name: a refusal there is for protected text.
        if (!location.isCloud())
            throw KeptMeetingNotSavedToCloudFolder(meetingID, CloudLocation::unknown(),
                                                   KeptMeetingNotSavedToCloudFolder::Reason::protectedText);
        throw KeptMeetingNotSavedToCloudFolder(meetingID, *location.cloud);
    }
    const bool includesKept = library->isKeptOrUnreadable(meetingID);
    outbound.includesKeptMeetings = includesKept;
    if (location.cloud)
        recorder.recordUnmeasured(NetworkFeature::cloudFolder, NetworkLocationNames::name(*location.cloud),
                                  {meetingID}, std::nullopt, coalescingWindow);
    return LinkedFolderClearance{meetingID, directory, location, includesKept, outbound};
}

} // namespace lumivane
