#include "app/Model/LumivaneAppModel.h"

#include <algorithm>

namespace lumivane {

void LumivaneAppModel::cancelLocalProcessing() {
    if (!processingMeetingID())
        return;
    isCancellingProcessing.set(true);
    // Cooperative: the run or rewrite ends through its own cancelled path, whose clean-up frees the slot.
    if (processingTask)
        processingTask->cancel();
}

Task<> LumivaneAppModel::cancelProcessingAndWait(Uuid meetingID) {
    std::erase_if(processingQueue.entries,
                  [&](const ProcessingQueue::Entry& entry) { return entry.id == meetingID; });
    if (const auto reader = queuedLiveReaders.find(meetingID); reader != queuedLiveReaders.end()) {
        const auto abandoned = std::move(reader->second);
        queuedLiveReaders.erase(reader);
        if (abandoned)
            abandoned->abandon();
    }
    queuedLiveDocuments.erase(meetingID);

    std::shared_ptr<ModelTask> improving;
    if (personEnhancementMeetingID == meetingID && personEnhancementTask) {
        improving = personEnhancementTask;
        improving->cancel();
    }
    std::shared_ptr<ModelTask> processing;
    if (processingMeetingID() == meetingID && processingTask) {
        processing = processingTask;
        cancelLocalProcessing();
    }
    if (improving) {
        auto& ended = improving->ended;
        co_await ended;
    }
    if (processing) {
        auto& ended = processing->ended;
        co_await ended;
    }
}

Task<> LumivaneAppModel::finishStoppingLocalNote(std::shared_ptr<ModelTask> stopped, Uuid meetingID) {
    if (stopped) {
        auto& ended = stopped->ended;
        co_await ended;
    }
    if (processingCancelledForEnhancement == meetingID && processingMeetingID() != meetingID)
        processingCancelledForEnhancement.reset();
}

} // namespace lumivane
