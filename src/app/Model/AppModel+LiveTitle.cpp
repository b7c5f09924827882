#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "core/Processing/MeetingTitle.h"

namespace lumivane {

namespace {

std::string trimmedTitle(const std::string& text) {
    constexpr const char* blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

AppNotice titleNotice(std::string_view englishTitle, std::string message) {
    return AppNotice::guessingKind(englishTitle, std::move(message),
                                   [](std::string_view english) { return appText(english); });
}

} // namespace

void LumivaneAppModel::prepareLiveTitleDraft() {
    const auto selected = selectedMeeting();
    if (!selected || activeMeetingID() != selected->id())
        return;
    if (liveTitleDraftMeetingID == selected->id())
        return;
    liveTitleDraftMeetingID = selected->id();
    liveQuestionDraft.set("");
    showsLiveTranscript.set(false);
    const auto& metadata = selected->metadata;
    // A title the app made up starts the field empty rather than shown as the user's.
    const bool shows = metadata.titleIsUserOwned || !MeetingTitle::isAutomatic(metadata.title);
    liveTitleDraft.set(shows ? metadata.title : std::string());
}

std::optional<std::string> LumivaneAppModel::liveTitleToCommit(const std::string& draft,
                                                               const std::optional<Uuid>& draftMeetingID,
                                                               const std::optional<Uuid>& activeMeetingID) {
    if (!activeMeetingID || draftMeetingID != activeMeetingID)
        return std::nullopt;
    auto title = trimmedTitle(draft);
    if (title.empty())
        return std::nullopt;
    return title;
}

void LumivaneAppModel::commitLiveTitleDraft() {
    if (const auto title = liveTitleToCommit(liveTitleDraft(), liveTitleDraftMeetingID, activeMeetingID()))
        renameActiveMeeting(*title);
}

bool LumivaneAppModel::renameActiveMeeting(const std::string& title) {
    const std::string trimmed = trimmedTitle(title);
    if (trimmed.empty() || !store || !activeArtifacts || !activeMetadata)
        return false;
    if (trimmed == activeMetadata->title) {
        // Confirming a made-up title makes it the user's; anything else equal needs no save.
        if (activeMetadata->titleIsUserOwned || !MeetingTitle::isAutomatic(activeMetadata->title))
            return true;
    }
    MeetingMetadata saved = *activeMetadata;
    saved.title = trimmed;
    saved.titleIsUserOwned = true;
    saved.titleIsGuess = false;
    try {
        store->save(saved, *activeArtifacts);
    } catch (const std::exception& error) {
        notice.set(titleNotice("Meeting title was not saved", error.what()));
        return false;
    }
    activeMetadata = saved;
    std::optional<std::string> indexFailure;
    if (database) {
        try {
            database->upsertMeeting(saved);
        } catch (const std::exception& error) {
            indexFailure = error.what();
        }
    }
    reloadMeetingsAfterUpdate(saved.id);
    if (indexFailure)
        notice.set(titleNotice("Meeting renamed; indexing is delayed", *indexFailure));
    return true;
}

} // namespace lumivane
