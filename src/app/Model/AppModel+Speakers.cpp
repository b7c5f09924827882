#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "core/Speakers/TranscriptSpeakerNames.h"

#include <system_error>

namespace lumivane {

void LumivaneAppModel::followSpeakerNames(const RecordingPhase& old) {
    const bool wasRecording = old.kind() == RecordingPhase::Case::recording;
    const bool isRecording = phase().kind() == RecordingPhase::Case::recording;
    if (isRecording && !wasRecording) {
        if (!activeMeetingID() || !activeArtifacts || !store || !activeMetadata)
            return;
        std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
        services_.speakerNameRecorder->start(
            *activeMeetingID(), *activeArtifacts, *store, activeMetadata->captureMode,
            [weak]() -> std::optional<std::int64_t> {
                const auto model = weak.lock();
                if (!model)
                    return std::nullopt;
                switch (model->phase().kind()) {
                case RecordingPhase::Case::paused:
                    return model->noteTimeAtPause;
                case RecordingPhase::Case::recording:
                    return model->recordingMilliseconds(model->now());
                default:
                    return std::nullopt;
                }
            });
    } else if (wasRecording && !isRecording) {
        services_.speakerNameRecorder->stop();
    }
}

bool LumivaneAppModel::canRenameSpeakers(const MeetingListItem& item) const {
    if (activeMeetingID() == item.id() || processingMeetingID() == item.id())
        return false;
    std::error_code error;
    return std::filesystem::exists(item.artifacts.transcript(), error);
}

void LumivaneAppModel::renameSpeaker(const std::string& oldName, const std::string& newName,
                                     const MeetingListItem& given) {
    // Callers pass items of the list this rename reloads: keep a copy.
    const MeetingListItem item = given;
    if (!store || !canRenameSpeakers(item))
        return;
    auto failed = [this](const std::exception& error) {
        notice.set(AppNotice::make(appText("Could not rename the speaker"),
                                   appText("The transcript is unchanged. ") + error.what(), AppNotice::Kind::problem));
    };
    TranscriptDocument transcript;
    try {
        transcript = store->loadTranscript(item.artifacts);
    } catch (const std::exception& error) {
        failed(error);
        return;
    }
    if (transcript.meetingID != item.id())
        return;
    // The hand edits first, so lines the user edited carry the new name too.
    services_.meetingEdits->renameEditedSpeaker(oldName, newName, item, *store);
    const auto renamed = renamingSpeaker(transcript, oldName, newName);
    if (!renamed) {
        services_.meetingEdits->transcriptEditsDidChange(item);
        return;
    }
    try {
        store->save(*renamed, item.artifacts);
    } catch (const std::exception& error) {
        failed(error);
        return;
    }
    const auto edits = services_.meetingEdits->entry(item, *store);
    const TranscriptDocument shown = edits ? edits->applied(*renamed) : *renamed;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    services_.main->post([weak, shown] {
        const auto model = weak.lock();
        if (!model || !model->database)
            return;
        try {
            model->database->replaceTranscript(shown);
        } catch (const std::exception&) {
            // The next index catch-up brings the search text up to date.
        }
    });
    reloadMeetingsAfterUpdate(item.id());
}

void LumivaneAppModel::reloadMeetingsAfterUpdate(const Uuid&) {
    // One meeting changed; the list is read again as a whole, leaving the recording as it is.
    reloadMeetings();
}

} // namespace lumivane
