#include "app/Model/AppModel+EnhancementRun.h"

#include "app/BuildInfo.h"
#include "app/Model/AppText.h"
#include "core/AIProviders/AIEnhancementError.h"
#include "core/Edits/WrittenNoteReplacement.h"
#include "core/Notes/NotesComposer.h"
#include "core/Processing/MeetingTitle.h"
#include "core/concurrency/Cancellation.h"
#include "platform/defaults/UserDefaults.h"

#include <syslog.h>

#include <filesystem>
#include <system_error>

namespace lumivane {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of the written-with-key record.
constexpr double referenceDateOffset = 978'307'200;

bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

bool titleMayBeWritten(const MeetingMetadata& record) {
    return !record.titleIsUserOwned && (record.titleIsGuess || MeetingTitle::isAutomatic(record.title));
}

} // namespace

void NoteWrittenWithKey::save(UserDefaults& defaults, const Uuid& meetingID, const Record& record) {
    defaults.setValue(key(meetingID),
                      nlohmann::json{{"provider", record.provider}, {"at", record.at.secondsSince1970() - referenceDateOffset}});
}

std::optional<NoteWrittenWithKey::Record> NoteWrittenWithKey::load(const UserDefaults& defaults, const Uuid& meetingID) {
    const auto stored = defaults.value(key(meetingID));
    if (!stored || !stored->is_object())
        return std::nullopt;
    const auto provider = stored->find("provider");
    const auto at = stored->find("at");
    if (provider == stored->end() || !provider->is_string() || at == stored->end() || !at->is_number())
        return std::nullopt;
    return Record{provider->get<std::string>(), Instant::fromSecondsSince1970(at->get<double>() + referenceDateOffset)};
}

void NoteWrittenFromLiveTranscript::set(bool fromLive, const Uuid& meetingID, UserDefaults& defaults) {
    if (fromLive)
        defaults.setBoolean(key(meetingID), true);
    else
        defaults.remove(key(meetingID));
}

bool NoteWrittenFromLiveTranscript::isSet(const UserDefaults& defaults, const Uuid& meetingID) {
    return defaults.boolean(key(meetingID)).value_or(false);
}

void LumivaneAppModel::enhancementSystemLog(bool error, const std::string& line) {
    ::syslog((error ? LOG_ERR : LOG_INFO) | LOG_USER, "%s [enhancement] %s", BuildInfo::applicationID, line.c_str());
}

Task<bool> LumivaneAppModel::saveEnhancedNote(std::shared_ptr<EnhancementRun> run, std::string answer,
                                              CloudNoteInput input) {
    const auto& item = run->item;
    const Uuid meetingID = item.id();
    const auto& artifacts = item.artifacts;
    const auto& store = run->store;

    if (answer.empty() || answer.size() > maximumNoteAnswerBytes)
        throw AIEnhancementError::emptyResponse();
    const std::string composed = NotesComposer::compose(answer, input.transcript);

    if (run->beforeSaving) {
        auto hook = run->beforeSaving();
        co_await hook;
    }
    throwIfCancelled(run->cancelled);

    // Past this point the run carries on to the end: a half-applied note helps nobody.
    const auto noteURL = artifacts.enhancedNotes();
    std::optional<std::filesystem::path> keptEdits;
    try {
        keptEdits = prepareToReplaceWrittenNote(store, noteURL, artifacts, meetingID, false, "00000000", now());
    } catch (const std::exception& cause) {
        throw std::runtime_error(
            appText("Lumivane could not save a copy of your edited note first, so your note was not replaced. ") +
            cause.what());
    }
    if (keptEdits)
        notice.set(AppNotice::make(appText("Your edited note was kept"),
                                   appText("A new note was written. Your edits are kept beside it as another version."),
                                   AppNotice::Kind::info));
    store.saveText(composed, noteURL);
    if (enhancementNeighbours.reloadOpenWrittenNote)
        enhancementNeighbours.reloadOpenWrittenNote(item, noteURL);
    objectWillChange().announce();
    NoteWrittenFromLiveTranscript::set(run->liveTranscript.has_value(), meetingID, *services_.defaults);

    auto reread = [&](const MeetingMetadata& fallback) {
        try {
            auto onDisk = store.loadMetadata(artifacts);
            if (onDisk.id == meetingID)
                return onDisk;
        } catch (const std::exception&) {
        }
        return fallback;
    };
    MeetingMetadata record = reread(item.metadata);
    if (!record.pendingResumedPart)
        record.status = MeetingStatus::ready;
    record.enhancedNoteIsStale = false;
    record.enhancedNoteSource.reset();
    if (run->writingTemplate)
        record.enhancedTemplateID = run->writingTemplate->id;
    store.save(record, artifacts);

    if (database) {
        try {
            database->upsertMeeting(record);
            if (database)
                database->saveEnhancedNotes(composed, meetingID, now());
        } catch (const std::exception& indexError) {
            AppNotice delayed;
            delayed.title = appText("Notes saved; indexing is delayed");
            delayed.message = indexError.what();
            delayed.kind = AppNotice::kindGuessedFromEnglishTitle("Notes saved; indexing is delayed");
            notice.set(delayed);
        }
    }

    if (titleMayBeWritten(record)) {
        auto layer = services_.words->book().layer(item.metadata);
        layer = layer.withLineEdits(services_.meetingEdits->entry(item, store));
        const std::string fixedAnswer = layer.note(answer, WordFixUndo::Document::note);
        const auto& preferences = *transcriptionPreferences;
        CloudNoteEndpoint endpoint;
        endpoint.provider = run->provider;
        endpoint.model = run->model;
        endpoint.apiKey = run->apiKey;
        endpoint.customBaseURL = preferences.enhanceCustomBaseURL;
        endpoint.workspaceID = preferences.enhanceWorkspaceID;
        endpoint.thinking = preferences.isUsingAutoModel() ? false : preferences.enhanceThinking;
        endpoint.loggedModel = run->loggedModel;
        auto lookup = keptMeetingLookup();
        const AIProviderSession session = cloudAI.session;
        auto worker = std::make_unique<SerialExecutor>("cloud-title");
        auto asking = offMain(*worker, *services_.main, [meetingID, fixedAnswer, endpoint, lookup, session] {
            // The title request clears the meeting with the gate itself; a refusal or failure gives nothing.
            return CloudNoteWriter::title(meetingID, fixedAnswer, endpoint, lookup, session);
        });
        const std::optional<std::string> title = co_await asking;
        worker.reset();
        if (title && !title->empty()) {
            MeetingMetadata titled = reread(record);
            if (titleMayBeWritten(titled))
                if (const auto usable = MeetingTitle::usable(*title)) {
                    titled.title = *usable;
                    titled.titleIsGuess = false;
                }
            try {
                store.save(titled, artifacts);
            } catch (const std::exception&) {
            }
            if (database) {
                try {
                    database->upsertMeeting(titled);
                } catch (const std::exception&) {
                }
            }
        }
    }

    reloadMeetingsAfterUpdate(meetingID);
    if (const auto* fresh = listedMeeting(meetingID)) {
        const MeetingListItem current = *fresh;
        services_.upkeep->syncNoteToLinkedFolderIfNeeded(meetingID);
        services_.upkeep->sendFinishedNoteIfNeeded(current);
        services_.upkeep->feedbackNoteFinished(current);
        if (current.metadata.status == MeetingStatus::ready)
            services_.upkeep->importedNoteIsReady(meetingID, current.metadata.title);
    }

    if (fileExists(artifacts.enhancementFailure()))
        std::filesystem::remove(artifacts.enhancementFailure());

    enhancementSystemLog(false, "enhanced " + meetingID.uuidString() + " with " +
                                    std::string(enhancement_provider::rawValue(run->provider)) + " " + run->loggedModel);
    NoteWrittenWithKey::save(*services_.defaults, meetingID,
                             {std::string(enhancement_provider::rawValue(run->provider)), now()});
    co_return true;
}

} // namespace lumivane
