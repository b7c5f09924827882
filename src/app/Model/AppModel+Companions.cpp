#include "app/Model/LumivaneAppModel.h"
#include "core/Edits/MeetingEditsStore.h"

namespace lumivane {

namespace {

// Fills a companion's slot on first read; the slot then holds it for the model's life.
template <typename T, typename Make> T& built(std::unique_ptr<T>& slot, Make&& make) {
    if (!slot)
        slot = make();
    return *slot;
}

} // namespace

PeopleModel& LumivaneAppModel::people() {
    return built(people_, [&] { return services_.makePeopleModel(weak_from_this()); });
}

MeetingLinkCardProvider& LumivaneAppModel::noteLinks() {
    return built(noteLinks_, [&] { return services_.makeNoteLinks(weak_from_this()); });
}

NoteDocumentStore& LumivaneAppModel::noteDocuments() {
    return built(noteDocuments_, [&] { return services_.makeNoteDocumentStore(store); });
}

NoteDocumentStore& LumivaneAppModel::writtenNoteDocuments() {
    return built(writtenNoteDocuments_, [&] { return services_.makeWrittenNoteDocumentStore(store); });
}

HubIndex& LumivaneAppModel::hubIndex() {
    return built(hubIndex_, [&] { return services_.makeHubIndex(weak_from_this()); });
}

DozuMapHost& LumivaneAppModel::dozuMapHost() {
    return built(dozuMapHost_, [&] { return services_.makeDozuMapHost(weak_from_this()); });
}

NoteOwner& LumivaneAppModel::noteOwner() {
    return built(noteOwner_, [&] { return services_.makeNoteOwner(weak_from_this()); });
}

TroubleshootingModel& LumivaneAppModel::troubleshooting() {
    return built(troubleshooting_, [&] { return services_.makeTroubleshooting(weak_from_this()); });
}

AutoDeleteController& LumivaneAppModel::autoDelete() {
    return built(autoDelete_, [&] { return services_.makeAutoDelete(weak_from_this()); });
}

CrashReportsController& LumivaneAppModel::crashReports() {
    return built(crashReports_, [&] {
        crashReportsLink_->model = weak_from_this();
        return services_.makeCrashReports(crashReportsLink_);
    });
}

WebhookDispatcher& LumivaneAppModel::webhooks() {
    return built(webhooks_, [&] { return services_.makeWebhooks(weak_from_this()); });
}

FeedbackCenter& LumivaneAppModel::feedback() {
    return built(feedback_, [&] { return services_.makeFeedback(weak_from_this()); });
}

std::optional<MeetingEdits> MeetingEditsState::entry(const MeetingListItem& item, const ArtifactStore& store) {
    try {
        auto edits = loadEdits(store, item.artifacts, item.id());
        if (edits.isEmpty())
            return std::nullopt;
        return edits;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void MeetingEditsState::renameEditedSpeaker(const std::string& oldName, const std::string& newName,
                                            const MeetingListItem& item, const ArtifactStore& store) {
    try {
        updateEdits(store, item.artifacts, item.id(),
                    [&](MeetingEdits& edits) { edits.renameSpeaker(oldName, newName); });
    } catch (const std::exception&) {
        // Edits that cannot be read stay as they are; the transcript itself is still renamed.
    }
}

} // namespace lumivane
