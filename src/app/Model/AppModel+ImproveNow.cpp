#include "app/Model/LumivaneAppModel.h"

#include "app/Model/AppText.h"
#include "core/AIProviders/AIEnhancementError.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <system_error>

namespace lumivane {

namespace {

bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// Adds the meeting at the end (or moves it to the front when `first`); true only when it was not queued.
bool enqueue(ProcessingQueue& queue, const Uuid& meetingID, bool automatic, bool first) {
    auto& entries = queue.entries;
    const auto existing = std::find_if(entries.begin(), entries.end(),
                                       [&](const ProcessingQueue::Entry& entry) { return entry.id == meetingID; });
    if (existing != entries.end()) {
        if (first)
            std::rotate(entries.begin(), existing, existing + 1);
        return false;
    }
    const ProcessingQueue::Entry entry{meetingID, automatic};
    if (first)
        entries.insert(entries.begin(), entry);
    else
        entries.push_back(entry);
    return true;
}

// The record carries requirements this build may lack, in the listed copy or in the file on disk.
bool isBlocked(const MeetingListItem& item) {
    return !item.metadata.requirements.empty() ||
           ArtifactStore::metadataRequiresSomething(item.artifacts.metadata());
}

} // namespace

bool LumivaneAppModel::isInFullPassWithLiveTranscript(const MeetingListItem& item) const {
    return fullPassMeetingID() == item.id() && processingMeetingID() == item.id() &&
           fileExists(item.artifacts.partialTranscript());
}

std::optional<TranscriptDocument> LumivaneAppModel::liveTranscriptDuringFullPass(const MeetingListItem& item) const {
    if (!isInFullPassWithLiveTranscript(item) || !store)
        return std::nullopt;
    try {
        auto document = store->loadPartialTranscript(item.artifacts);
        if (document.meetingID != item.id() || TranscriptNonSpeech::speechOnly(document.segments).empty())
            return std::nullopt;
        return document;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool LumivaneAppModel::canImproveNow(const MeetingListItem& item) const {
    if (!fileExists(item.artifacts.transcript()) && !isInFullPassWithLiveTranscript(item))
        return false;
    if (item.metadata.keepOnDevice || item.metadata.awaitingKeep || isBlocked(item))
        return false;
    return enhancingMeetingID() != item.id();
}

bool LumivaneAppModel::showsNoteWork(const MeetingListItem& item) const {
    if (processingMeetingID() != item.id())
        return false;
    if (!rewriteIsSilent())
        return true;
    return rewritingMeetingID() != item.id();
}

bool LumivaneAppModel::showsLiveTranscriptNoteDuringPass(const MeetingListItem& item) const {
    return processingMeetingID() == item.id() && enhancingMeetingID() != item.id() &&
           fullPassHandOver->state(item.id()) == FullPassHandOver::State::armed &&
           NoteWrittenFromLiveTranscript::isSet(*services_.defaults, item.id()) &&
           fileExists(item.artifacts.enhancedNotes());
}

namespace {

struct ImproveNowPlan {
    std::weak_ptr<LumivaneAppModel> model;
    std::shared_ptr<ModelTask> previous;
    std::shared_ptr<ModelTask> cancelledRun;
    MeetingListItem item;
    std::optional<Uuid> token;
    std::optional<MeetingTemplate> chosenTemplate;
    std::optional<NoteStyle> style;
    std::optional<TranscriptDocument> liveTranscript;
    std::shared_ptr<ModelTask> fullPass;
};

Task<> improveNow(ImproveNowPlan plan, std::shared_ptr<ModelTask> self) {
    if (plan.previous) {
        plan.previous->cancel();
        auto& ended = plan.previous->ended;
        co_await ended;
    }
    auto model = plan.model.lock();
    if (!model)
        co_return;
    const Uuid meetingID = plan.item.id();
    if (self->isCancelled() || model->enhancingMeetingID()) {
        auto finishing = model->finishStoppingLocalNote(plan.cancelledRun, meetingID);
        co_await finishing;
        if (plan.token)
            model->fullPassHandOver->disarm(meetingID, *plan.token);
        co_return;
    }

    std::weak_ptr<LumivaneAppModel> weak = plan.model;
    auto cancelledRun = plan.cancelledRun;
    std::function<Task<>()> beforeSaving = [weak, cancelledRun, meetingID]() -> Task<> {
        if (const auto owner = weak.lock()) {
            auto finishing = owner->finishStoppingLocalNote(cancelledRun, meetingID);
            co_await finishing;
        }
    };
    auto running = model->runAIEnhancement(plan.item, plan.chosenTemplate, true, std::nullopt, plan.style,
                                           std::move(beforeSaving), plan.liveTranscript, self->token());
    const bool saved = co_await running;
    auto finishing = model->finishStoppingLocalNote(plan.cancelledRun, meetingID);
    co_await finishing;

    if (plan.token) {
        if (saved) {
            model->fullPassHandOver->cloudNoteSaved(meetingID, *plan.token);
        } else if (model->fullPassHandOver->disarm(meetingID, *plan.token) && plan.fullPass) {
            auto& ended = plan.fullPass->ended;
            co_await ended;
        }
    }

    MeetingListItem current = plan.item;
    for (const auto& listed : model->meetings())
        if (listed.id() == meetingID) {
            current = listed;
            break;
        }
    if (saved || self->isCancelled())
        co_return;
    if (model->processingMeetingID() == meetingID)
        co_return;
    if (!ProcessingQueue::needsNote(current) || !enqueue(model->processingQueue, meetingID, false, false))
        co_return;

    model->noteFallbackMeetingIDs.insert(meetingID);
    const std::string reason = model->notice()
                                   ? text::replacingAll(model->notice()->message,
                                                        " " + appText("Your local Smart Note is untouched."), "")
                                   : appText("The AI note did not finish.");
    if (reason != AIEnhancementError::emptyComposedNote().errorDescription()) {
        AppNotice fallback;
        fallback.title = appText("The AI note did not finish");
        fallback.message = reason + " " + appText("Your free note is being written instead.");
        fallback.kind = AppNotice::kindGuessedFromEnglishTitle("The AI note did not finish");
        fallback.meetingID = meetingID;
        model->notice.set(fallback);
    }
    model->drainProcessingQueue();
}

} // namespace

void LumivaneAppModel::enhanceNow(const MeetingListItem& item, std::optional<MeetingTemplate> chosenTemplate,
                                  std::optional<NoteStyle> style) {
    const Uuid meetingID = item.id();
    if (enhancingMeetingID() && enhancingMeetingID() != meetingID)
        return;
    const bool hasTranscript = fileExists(item.artifacts.transcript());
    const auto liveTranscript = hasTranscript ? std::nullopt : liveTranscriptDuringFullPass(item);
    const bool blocked = isBlocked(item);
    if (!(hasTranscript || liveTranscript) || item.metadata.awaitingKeep || blocked || !enhancementReady())
        return;

    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    if (asksBeforeReplacingEditedNote &&
        asksBeforeReplacingEditedNote(item, [weak, item, chosenTemplate, style] {
            if (const auto model = weak.lock())
                model->enhanceNow(item, chosenTemplate, style);
        }))
        return;

    const bool kept = keptMeetingLookup()->isKeptOrUnreadable(meetingID);
    std::shared_ptr<ModelTask> cancelledRun;
    if (!liveTranscript && processingMeetingID() == meetingID && !kept && processingTask) {
        processingCancelledForEnhancement = meetingID;
        processingTask->cancel();
        cancelledRun = processingTask;
    }
    std::optional<Uuid> token;
    if (liveTranscript && !kept)
        token = fullPassHandOver->arm(meetingID);

    ImproveNowPlan plan;
    plan.model = weak;
    plan.previous = personEnhancementMeetingID == meetingID ? personEnhancementTask : nullptr;
    plan.cancelledRun = cancelledRun;
    plan.item = item;
    plan.token = token;
    plan.chosenTemplate = std::move(chosenTemplate);
    plan.style = style;
    plan.liveTranscript = liveTranscript;
    plan.fullPass = token ? processingTask : nullptr;
    personEnhancementMeetingID = meetingID;
    personEnhancementTask = ModelTask::start(*services_.main, [plan](std::shared_ptr<ModelTask> self) {
        return improveNow(plan, std::move(self));
    });
}

} // namespace lumivane
