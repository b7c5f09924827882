#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "core/AIProviders/CloudAIGate.h"
#include "core/KeepOnDevice/FolderKeepRule.h"
#include "processor/LocalMeetingProcessorError.h"

#include <algorithm>

namespace lumivane {

namespace {

AppNotice folderNotice(std::string_view englishTitle, std::string message) {
    // These notices say no kind: it follows from the English title.
    return AppNotice::guessingKind(englishTitle, std::move(message),
                                   [](std::string_view english) { return appText(english); });
}

} // namespace

bool LumivaneAppModel::dropMeetings(const std::vector<std::string>& identifiers, const std::optional<Uuid>& folderID) {
    std::vector<MeetingListItem> dropped;
    for (const auto& text : identifiers) {
        const auto id = Uuid::parse(text);
        if (!id)
            continue;
        if (const auto* item = listedMeeting(*id))
            dropped.push_back(*item);
    }
    if (dropped.empty())
        return false;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    services_.main->post([weak, dropped = std::move(dropped), folderID] {
        for (const auto& item : dropped) {
            const auto model = weak.lock();
            if (!model)
                return;
            if (item.metadata.folderID == folderID)
                continue;
            model->assignMeeting(item, folderID);
        }
    });
    return true;
}

void LumivaneAppModel::assignMeeting(const MeetingListItem& given, const std::optional<Uuid>& folderID) {
    // Callers pass items of the list this move reloads: keep a copy.
    const MeetingListItem item = given;
    if (!store)
        return;
    if (folderID && std::none_of(folders().begin(), folders().end(),
                                 [&](const MeetingFolder& folder) { return folder.id == *folderID; }))
        return;
    if (processingMeetingID() == item.id()) {
        notice.set(folderNotice("Meeting is being transcribed",
                                appText("Wait for local transcription to finish or cancel it before moving this "
                                        "meeting.")));
        return;
    }

    MeetingMetadata metadata;
    bool becameKept = false;
    try {
        metadata = store->loadMetadata(item.artifacts);
        if (metadata.id != item.id())
            throw LocalMeetingProcessorError::meetingIdentifierMismatch(item.id(), metadata.id);
        std::unique_ptr<FolderRuleLookup> rules;
        if (folderStore)
            rules = std::make_unique<CatalogFolderRuleLookup>(*folderStore);
        else
            rules = std::make_unique<NoCatalogFolderRuleLookup>();
        becameKept = FolderKeepRule::file(metadata, folderID, rules.get());
        store->save(metadata, item.artifacts);
    } catch (const std::exception& error) {
        notice.set(folderNotice("Meeting could not be moved", error.what()));
        return;
    }

    if (becameKept) {
        CloudAIGate::meetingBecameKept(item.id());
        services_.diagnostics->append("keep on device id=" + item.id().uuidString() + " on=true by=folder", "privacy");
    }
    if (activeMeetingID() == item.id())
        activeMetadata = metadata;
    if (database) {
        try {
            database->upsertMeeting(metadata);
        } catch (const std::exception& error) {
            reloadMeetingsAfterUpdate(item.id());
            notice.set(folderNotice("Folder assignment saved; indexing is delayed", error.what()));
            return;
        }
    }
    reloadMeetingsAfterUpdate(item.id());
    if (!folderID)
        return;
    if (const auto* reloaded = listedMeeting(item.id()); reloaded && reloaded->metadata.status == MeetingStatus::ready)
        services_.upkeep->syncNoteToLinkedFolderIfNeeded(item.id());
}

} // namespace lumivane
