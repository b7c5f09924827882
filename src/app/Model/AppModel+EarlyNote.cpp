#include "app/Model/LumivaneAppModel.h"
#include "core/Library/ShortRecording.h"
#include "core/Speakers/SpeakerTimeline.h"
#include "core/Transcription/TranscriptNonSpeech.h"

namespace lumivane {

bool LumivaneAppModel::meetingAppNamesSpeakers(const MeetingListItem& item) const {
    if (!store)
        return false;
    try {
        const auto timeline = store->loadSpeakerTimeline(item.artifacts);
        return timeline && !SpeakerTimeline::fromJson(*timeline).spans.empty();
    } catch (const std::exception&) {
        return false;
    }
}

bool LumivaneAppModel::mayStartEarlyNote(const MeetingListItem& item, const TranscriptDocument& live,
                                         bool autoEnhancementWillRun) const {
    if (!autoEnhancementWillRun)
        return false;
    const auto speech = TranscriptNonSpeech::speechOnly(live.segments);
    if (speech.empty())
        return false;
    // The record as stored now: a keep decision or a resumed part may have come after the list was read.
    MeetingMetadata metadata = item.metadata;
    if (store) {
        try {
            metadata = store->loadMetadata(item.artifacts);
        } catch (const std::exception&) {
            metadata = item.metadata;
        }
    }
    if (metadata.pendingResumedPart || metadata.awaitingKeep || meetingAppNamesSpeakers(item))
        return false;
    const bool typedBefore = store && store->notesWereTypedBeforeRecording(item.artifacts);
    if (shortRecordingExemptIDs.count(item.id()) || typedBefore || !ShortRecording::applies(metadata))
        return true;
    const auto measured = ShortRecordingCheck::standard().audioSeconds(item.artifacts, metadata);
    const auto seconds = ShortRecordingGate::audioSeconds(measured, metadata);
    if (seconds && *seconds < ShortRecording::minimumSeconds)
        return false;
    return ShortRecording::wordCount(speech) >= ShortRecording::minimumWords;
}

} // namespace lumivane
