#include "app/Model/AppModel+EnhancementRun.h"

#include "app/Model/AppText.h"
#include "core/AIProviders/AIEnhancementError.h"
#include "core/KeepOnDevice/LibraryKeptMeetingLookup.h"
#include "core/Notes/RawNotesParser.h"
#include "core/Processing/EnhancementPromptBuilder.h"
#include "core/Processing/NoteLanguageChoice.h"
#include "core/json/ISO8601Date.h"
#include "core/Templates/MeetingTemplateCatalog.h"
#include "core/Words/WordFixHints.h"
#include "core/base/Text.h"
#include "core/concurrency/Cancellation.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <system_error>

namespace lumivane {

namespace {

bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

AppNotice notFinishedNotice(const std::string& message, const Uuid& meetingID) {
    AppNotice notice;
    notice.title = appText("The AI note did not finish");
    notice.message = message;
    notice.kind = AppNotice::Kind::problem;
    notice.meetingID = meetingID;
    notice.needsAction = true;
    notice.needsYouKind = NeedsYouKind::problem;
    return notice;
}

} // namespace

std::string LumivaneAppModel::sanitizedEnhancementFailure(std::string_view text) {
    const std::string oneLine = text::joined(text::splitOnWhitespace(text), " ");
    // The secret-key prefixes of OpenAI and Anthropic, Google API keys and xAI keys: from one of them
    // to the next space (the only white space left) is taken for a key.
    static constexpr std::string_view prefixes[] = {"sk-", "AIza", "xai-"};
    std::string scrubbed;
    for (std::size_t at = 0; at < oneLine.size();) {
        const std::string_view rest = std::string_view(oneLine).substr(at);
        if (std::any_of(std::begin(prefixes), std::end(prefixes),
                        [&](std::string_view prefix) { return rest.starts_with(prefix); })) {
            scrubbed += "[key]";
            const auto space = oneLine.find(' ', at);
            at = space == std::string::npos ? oneLine.size() : space;
        } else {
            scrubbed += oneLine[at++];
        }
    }
    return text::prefixGraphemes(scrubbed, 300);
}

std::shared_ptr<const KeptMeetingLookup> LumivaneAppModel::keptMeetingLookup() const {
    if (services_.keptMeetings)
        return services_.keptMeetings;
    if (!store)
        return std::make_shared<LibraryKeptMeetingLookup>(ArtifactStore(std::filesystem::path()));
    std::weak_ptr<const LumivaneAppModel> weak = weak_from_this();
    // The listed folder is the hint; the lookup reads the record on disk every time.
    return std::make_shared<LibraryKeptMeetingLookup>(
        *store, [listed = meetings()](const Uuid& id) -> std::optional<std::filesystem::path> {
            for (const auto& item : listed)
                if (item.id() == id)
                    return item.artifacts.directory();
            return std::nullopt;
        });
}

std::optional<MeetingTemplate> LumivaneAppModel::templateForWriting(const MeetingMetadata& meeting,
                                                                    const std::optional<MeetingTemplate>& chosen) const {
    if (chosen)
        return chosen;
    if (meeting.enhancedTemplateID)
        if (auto found = resolvedTemplate(*meeting.enhancedTemplateID, customTemplates()))
            return found;
    if (meeting.templateID == MeetingTemplateCatalog::general().id)
        return std::nullopt;
    return resolvedTemplate(meeting.templateID, customTemplates());
}

CloudNoteInput LumivaneAppModel::cloudNoteInput(const MeetingListItem& item, const std::optional<MeetingTemplate>& chosen,
                                                const std::optional<TranscriptDocument>& transcript,
                                                std::optional<NoteStyle> style) {
    if (!store)
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), "No library is open.");
    const auto& preferences = *transcriptionPreferences;
    const NoteStyle chosenStyle = style.value_or(preferences.shorterNotes ? NoteStyle::shorter : NoteStyle::standard);
    const TranscriptDocument source = transcript ? *transcript : store->loadTranscript(item.artifacts);
    std::optional<std::string> rawNotes;
    if (fileExists(item.artifacts.rawNotes()))
        rawNotes = store->loadText(item.artifacts.rawNotes());
    auto layer = services_.words->book().layer(item.metadata);
    layer = layer.withLineEdits(services_.meetingEdits->entry(item, *store));
    const auto namesLine = WordFixHints::aiLine(services_.words->fixes(), item.metadata.folderID);
    return CloudNoteWriter::input(item.metadata, source, rawNotes, layer, namesLine, preferences.writerProfileText,
                                  NoteLanguageChoice::promptLanguage(preferences.noteLanguage), chosen, chosenStyle);
}

std::optional<std::int64_t> LumivaneAppModel::enhancementPromptCharacterCount(const MeetingListItem& item,
                                                                              const std::optional<MeetingTemplate>& chosen) {
    try {
        const auto input = cloudNoteInput(item, templateForWriting(item.metadata, chosen), std::nullopt, std::nullopt);
        return static_cast<std::int64_t>(graphemeCount(input.streamingPrompt));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Task<CloudNoteResult> LumivaneAppModel::writeCloudNote(MeetingListItem item, CloudNoteInput input, bool keepingTopics,
                                                       EnhancementProvider provider, std::string model,
                                                       std::string apiKey, std::string loggedModel,
                                                       std::stop_token cancelled) {
    const auto& preferences = *transcriptionPreferences;
    CloudNoteEndpoint endpoint;
    endpoint.provider = provider;
    endpoint.model = std::move(model);
    endpoint.apiKey = std::move(apiKey);
    endpoint.customBaseURL = preferences.enhanceCustomBaseURL;
    endpoint.workspaceID = preferences.enhanceWorkspaceID;
    endpoint.thinking = preferences.isUsingAutoModel() ? false : preferences.enhanceThinking;
    endpoint.loggedModel = std::move(loggedModel);

    AIProviderSession session = cloudAI.session;
    session.stop = cancelled;
    const Uuid meetingID = item.id();
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    auto lookup = keptMeetingLookup();
    auto diagnostics = services_.diagnostics;
    CloudNoteWriter::Action onFirstText = [weak, meetingID] {
        if (const auto model = weak.lock(); model && model->services_.noteProgress)
            model->services_.noteProgress->firstToken(meetingID);
    };
    CloudNoteWriter::MarkdownAction onUpdate = [weak, meetingID, cancelled](const std::string& text) {
        const auto model = weak.lock();
        if (!model || cancelled.stop_requested() || text.empty())
            return;
        auto notes = model->streamingNotes();
        notes[meetingID] = text;
        model->streamingNotes.set(std::move(notes));
    };
    CloudNoteWriter::Action onStreamAbandoned = [weak, meetingID] {
        if (const auto model = weak.lock())
            model->forgetStreamingNote(meetingID);
    };
    CloudNoteWriter::LogAction log = [diagnostics](const std::string& line) { diagnostics->append(line, "note-writing"); };

    auto worker = std::make_unique<SerialExecutor>("cloud-note");
    auto writing = offMain(*worker, *services_.main,
                           [meetingID, input = std::move(input), keepingTopics, endpoint, lookup, session, onFirstText,
                            onUpdate, onStreamAbandoned, log] {
                               return CloudNoteWriter::write(meetingID, input, keepingTopics, endpoint, lookup, session,
                                                             onFirstText, onUpdate, onStreamAbandoned, log);
                           });
    CloudNoteResult result = co_await writing;
    co_return result;
}

void LumivaneAppModel::forgetStreamingNote(const Uuid& meetingID) {
    if (!streamingNotes().count(meetingID))
        return;
    auto notes = streamingNotes();
    notes.erase(meetingID);
    streamingNotes.set(std::move(notes));
}

namespace {

// The early note's cited sentences say the same in the final input: same numbers, same words.
bool citationsLineUp(const CloudNoteResult& result, const std::vector<NumberedSentence>& early,
                     const std::vector<NumberedSentence>& final) {
    auto find = [](const std::vector<NumberedSentence>& sentences, std::int64_t id) -> const NumberedSentence* {
        const auto found = std::find_if(sentences.begin(), sentences.end(),
                                        [id](const NumberedSentence& sentence) { return sentence.id == id; });
        return found == sentences.end() ? nullptr : &*found;
    };
    for (const auto id : result.citedIDs) {
        const auto* before = find(early, id);
        const auto* after = find(final, id);
        if (!before || !after || before->text != after->text || before->speaker != after->speaker)
            return false;
    }
    return true;
}

} // namespace

Task<std::optional<CloudNoteResult>> LumivaneAppModel::keptEarlyNote(std::optional<EarlyCloudNote> early,
                                                                     CloudNoteInput final) {
    if (!early)
        co_return std::nullopt;
    const std::string id = early->meetingID.uuidString();
    if (early->style != final.style) {
        if (early->task)
            early->task->cancel();
        forgetStreamingNote(early->meetingID);
        services_.diagnostics->append("enhance early discarded id=" + id + " reason=otherStyle", "note-writing");
        co_return std::nullopt;
    }
    if (early->task) {
        auto& ended = early->task->ended;
        co_await ended;
    }
    const std::optional<CloudNoteResult> result = early->result ? *early->result : std::nullopt;
    if (result && citationsLineUp(*result, early->sentences, final.sentences)) {
        services_.diagnostics->append("enhance early kept id=" + id, "note-writing");
        co_return result;
    }
    forgetStreamingNote(early->meetingID);
    services_.diagnostics->append("enhance early discarded id=" + id + " reason=notAligned", "note-writing");
    co_return std::nullopt;
}

std::optional<EarlyCloudNote> LumivaneAppModel::startEarlyCloudNote(const MeetingListItem& item,
                                                                    const TranscriptDocument& live) {
    if (!enhancementReady() || !store)
        return std::nullopt;
    const auto provider = transcriptionPreferences->enhanceProvider();
    const auto apiKey = cloudAI.loadKey ? cloudAI.loadKey(enhancement_provider::rawValue(provider)) : std::nullopt;
    if (!apiKey)
        return std::nullopt;
    const auto writingTemplate = templateForWriting(item.metadata, std::nullopt);
    CloudNoteInput input;
    try {
        input = cloudNoteInput(item, writingTemplate, live, std::nullopt);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (input.sentences.empty())
        return std::nullopt;
    const std::string model = transcriptionPreferences->resolvedAutomaticEnhanceModel(*enhancementModels);
    EarlyCloudNote early;
    early.meetingID = item.id();
    early.sentences = input.sentences;
    early.style = input.style;
    auto result = early.result;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    const std::string loggedModel = sanitizedEnhancementFailure(text::replacingAll(model, *apiKey, "[key]"));
    early.task = ModelTask::start(
        *services_.main, [weak, item, input, keepingTopics = writingTemplate.has_value(), provider, model,
                          key = *apiKey, loggedModel, result](std::shared_ptr<ModelTask> self) -> Task<> {
            const auto owner = weak.lock();
            if (!owner)
                co_return;
            try {
                auto writing = owner->writeCloudNote(item, input, keepingTopics, provider, model, key, loggedModel,
                                                     self->token());
                *result = co_await writing;
            } catch (...) {
                // An early note that fails leaves the AI note run to ask on its own.
            }
        });
    return early;
}

// ---- The run ----

Task<bool> LumivaneAppModel::runAIEnhancement(MeetingListItem item, std::optional<MeetingTemplate> chosenTemplate,
                                              bool askedByPerson, std::optional<EarlyCloudNote> early,
                                              std::optional<NoteStyle> style, std::function<Task<>()> beforeSaving,
                                              std::optional<TranscriptDocument> liveTranscript,
                                              std::stop_token cancelled) {
    // The run keeps the model while it works; its callbacks hold it weakly.
    const auto self = shared_from_this();
    const Uuid meetingID = item.id();

    const auto readinessNotice = [&] {
        if (!askedByPerson)
            notice.set(notFinishedNotice(appText("The saved provider key or configuration is no longer available. "
                                                 "Your local Smart Note remains available."),
                                         meetingID));
    };
    if (!enhancementReady() || !store) {
        readinessNotice();
        co_return false;
    }
    if (!fileExists(item.artifacts.transcript()) && !liveTranscript)
        co_return false;
    if (item.metadata.awaitingKeep)
        co_return false;

    auto run = std::make_shared<EnhancementRun>();
    run->item = item;
    run->askedByPerson = askedByPerson;
    run->provider = transcriptionPreferences->enhanceProvider();
    const auto apiKey = cloudAI.loadKey ? cloudAI.loadKey(enhancement_provider::rawValue(run->provider)) : std::nullopt;
    if (!apiKey) {
        if (!askedByPerson)
            notice.set(notFinishedNotice(
                appText("The saved provider key could not be loaded. Your local Smart Note remains available."),
                meetingID));
        co_return false;
    }
    run->apiKey = *apiKey;
    run->model = askedByPerson ? transcriptionPreferences->resolvedManualEnhanceModel(*enhancementModels)
                               : transcriptionPreferences->resolvedAutomaticEnhanceModel(*enhancementModels);
    run->writingTemplate = templateForWriting(item.metadata, chosenTemplate);
    run->store = *store;
    run->early = std::move(early);
    run->style = style;
    run->beforeSaving = std::move(beforeSaving);
    run->liveTranscript = std::move(liveTranscript);
    run->cancelled = cancelled;

    if (askedByPerson)
        savedNoteSources.erase(meetingID);
    enhancingMeetingID.set(meetingID);

    bool saved = false;
    std::exception_ptr failure;
    try {
        auto body = enhancementBody(run);
        saved = co_await body;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        handleEnhancementFailure(*run, failure);
    finishEnhancementRun(meetingID);
    co_return saved && !failure;
}

Task<bool> LumivaneAppModel::enhancementBody(std::shared_ptr<EnhancementRun> run) {
    const auto& item = run->item;
    const auto& artifacts = item.artifacts;
    auto input = cloudNoteInput(item, run->writingTemplate, run->liveTranscript, run->style);

    const auto& preferences = *transcriptionPreferences;
    const auto profile = preferences.writerProfileText;
    const auto language = NoteLanguageChoice::promptLanguage(preferences.noteLanguage);
    if (!fileExists(artifacts.enhancementPrompt())) {
        std::vector<RawNote> typed;
        if (fileExists(artifacts.rawNotes()))
            typed = RawNotesParser::parse(run->store.loadText(artifacts.rawNotes()));
        const EnhancementPromptBuilder builder(EnhancementPromptBuilder::currentTimeZone(), std::nullopt);
        const auto record = builder.build(item.metadata, input.transcript, typed, std::nullopt, profile, language);
        run->store.saveText(record, artifacts.enhancementPrompt());
    }

    run->loggedModel = sanitizedEnhancementFailure(text::replacingAll(run->model, run->apiKey, "[key]"));

    auto waitingForEarly = keptEarlyNote(run->early, input);
    std::optional<CloudNoteResult> answer = co_await waitingForEarly;
    if (!answer) {
        const bool keepingTopics = run->writingTemplate.has_value();
        auto writing =
            writeCloudNote(item, input, keepingTopics, run->provider, run->model, run->apiKey, run->loggedModel,
                           run->cancelled);
        answer = co_await writing;
    }
    auto saving = saveEnhancedNote(run, answer->markdown, std::move(input));
    const bool saved = co_await saving;
    co_return saved;
}

void LumivaneAppModel::handleEnhancementFailure(const EnhancementRun& run, std::exception_ptr error) {
    const Uuid meetingID = run.item.id();
    const std::string id = meetingID.uuidString();
    try {
        std::rethrow_exception(error);
    } catch (const MeetingIsKeptOnDevice& kept) {
        forgetStreamingNote(meetingID);
        services_.diagnostics->append("enhance skipped id=" + id + " reason=keptOnDevice", "note-writing");
        if (run.askedByPerson) {
            AppNotice keptNotice;
            keptNotice.title = kept.errorDescription();
            keptNotice.message = KeepOnDeviceWords::notSentToKey();
            keptNotice.kind = AppNotice::Kind::info;
            notice.set(keptNotice);
        }
        return;
    } catch (...) {
    }

    forgetStreamingNote(meetingID);
    bool replaced = run.cancelled.stop_requested();
    std::string description;
    bool emptyComposedNote = false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        replaced = true;
    } catch (const UrlError& urlError) {
        replaced = replaced || urlError.code() == UrlErrorCode::cancelled;
        description = urlError.what();
    } catch (const AIEnhancementDomainError& domainError) {
        replaced = replaced || domainError.code() == static_cast<int>(UrlErrorCode::cancelled);
        description = domainError.what();
    } catch (const AIEnhancementError& aiError) {
        emptyComposedNote = aiError.which() == AIEnhancementError::Case::emptyComposedNote;
        description = aiError.errorDescription();
    } catch (const std::exception& other) {
        description = other.what();
    } catch (...) {
        description = appText("An unknown error occurred.");
    }
    if (replaced) {
        enhancementSystemLog(false, "enhancement of " + id + " was replaced");
        return;
    }

    const std::string cleaned =
        sanitizedEnhancementFailure(run.apiKey.empty() ? description : text::replacingAll(description, run.apiKey, "[key]"));
    // The failure text may quote meeting content: the system log gets the fact, not the text.
    enhancementSystemLog(true, "enhancement failed: <private>");
    std::string recordSuffix;
    try {
        run.store.saveText(ISO8601Date::format(now()) + "\n" + cleaned, run.item.artifacts.enhancementFailure());
    } catch (...) {
        enhancementSystemLog(true, "Could not save the enhancement failure artifact.");
        recordSuffix = " " + appText("The failure details could not be saved.");
    }
    std::string localNoteSuffix;
    if (!emptyComposedNote)
        localNoteSuffix = " " + (run.askedByPerson ? appText("Your local Smart Note is untouched.")
                                                   : appText("Your local Smart Note remains available."));
    const std::string message = cleaned + localNoteSuffix + recordSuffix;
    if (run.askedByPerson) {
        AppNotice failed;
        failed.title = appText("The AI note did not finish");
        failed.message = message;
        failed.kind = AppNotice::kindGuessedFromEnglishTitle("The AI note did not finish");
        notice.set(failed);
    } else {
        notice.set(notFinishedNotice(message, meetingID));
    }
}

void LumivaneAppModel::finishEnhancementRun(const Uuid& meetingID) {
    enhancingMeetingID.set(std::nullopt);
    if (processingMeetingID() != meetingID)
        forgetStreamingNote(meetingID);
    drainProcessingQueue();
}

} // namespace lumivane
