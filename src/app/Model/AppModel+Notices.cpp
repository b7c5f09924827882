#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"

#include <algorithm>

namespace lumivane {

void LumivaneAppModel::noticeChanged(const std::optional<AppNotice>& previous) {
    const auto& current = notice();
    if (!current) {
        noticeBoard.pill.reset();
        return;
    }
    // Writing the shown notice back (a binding re-assigning it) is no new notice.
    if (previous && previous->id == current->id)
        return;
    noticeCenter.record(*current);
    noticeArrived(*current);
}

void LumivaneAppModel::noticeArrived(const AppNotice& arrived) {
    if (arrived.needsAction || arrived.needsYouKind) {
        auto card = needsYouCard(arrived, now());
        const bool known = std::any_of(noticeBoard.stack.begin(), noticeBoard.stack.end(),
                                       [&](const NeedsYouCard& held) { return held.key == card.key; });
        if (!known)
            noticeBoard.stack.push_back(std::move(card));
    } else {
        services_.announcer->announce(arrived.message.empty() ? arrived.title
                                                              : arrived.title + ". " + arrived.message);
    }
    noticeBoard.pill = NoticePillCountdown{arrived.id, visibleSeconds(arrived), now(), false};
}

void LumivaneAppModel::noteMissingWhisperModelIfNeeded(
    const Uuid& meetingID, const std::optional<std::string>& missingModelMessage) {
    if (!missingModelMessage)
        return;
    if (!whisperModelNoticedMeetingIDs.insert(meetingID).second)
        return;
    std::string message = *missingModelMessage;
    if (services_.capabilities.systemTranscriberAvailable)
        message += appText(" Using the system transcriber for this meeting.");
    notice.set(AppNotice::make(appText("No multilingual Whisper model"), std::move(message),
                               AppNotice::Kind::problem));
}

} // namespace lumivane

#include "app/Model/RecoverableRecordingNotice.h"
#include "core/Localization/Localization.h"

namespace lumivane {

void LumivaneAppModel::raiseRecoverableRecordingNoticeIfNeeded() {
    const auto eligible =
        RecoverableRecordingNotice::eligible(meetings(), RecoverableRecordingNotice::hasRecoverableAudio);
    std::vector<MeetingListItem> qualifying;
    for (const auto& item : eligible) {
        const auto entry = services_.crashRecovery->entry(item.id());
        if (entry && !entry->assembledAt && entry->attempts >= 3)
            qualifying.push_back(item);
    }
    if (RecoverableRecordingNotice::newlyFound(qualifying, *services_.defaults).empty())
        return;

    const auto count = static_cast<long long>(qualifying.size());
    auto notice = AppNotice::make(
        appText("Recoverable recording found"),
        formatLocalized(appText("%lld meetings have a recoverable recording."), {std::to_string(count)}),
        AppNotice::Kind::info);
    notice.needsAction = true;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    notice.action =
        AppNotice::Action{appText("Recover"), [weak, newest = qualifying.front().id(), count] {
                              const auto model = weak.lock();
                              if (!model)
                                  return;
                              if (count == 1) {
                                  if (model->recoverMeeting)
                                      model->recoverMeeting(newest);
                              } else if (model->openNote) {
                                  model->openNote(newest, ContentPage::library(LibraryScope::all()));
                              }
                          }};
    this->notice.set(std::move(notice));
}

} // namespace lumivane
