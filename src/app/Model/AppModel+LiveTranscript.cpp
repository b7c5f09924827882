#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "core/Speakers/TranscriptSpeakerNames.h"
#include "core/Transcription/TranscriptMerger.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "processor/NoteWritingMode.h"

#include <algorithm>
#include <sstream>
#include <system_error>

namespace lumivane {

namespace {

// Any raw value the app does not know counts as writing on this computer.
NoteWritingMode noteWritingMode(const std::string& raw) {
    return noteWritingModeFromRaw(raw).value_or(NoteWritingMode::onDevice);
}

std::string shortestDecimal(double value) {
    std::ostringstream text;
    text.precision(17);
    for (int precision = 1; precision <= 17; ++precision) {
        std::ostringstream attempt;
        attempt.precision(precision);
        attempt << value;
        if (std::stod(attempt.str()) == value)
            return attempt.str();
    }
    text << value;
    return text.str();
}

std::string_view failureName(GemmaFailureKind kind) {
    switch (kind) {
    case GemmaFailureKind::load:
        return "load";
    case GemmaFailureKind::memory:
        return "memory";
    case GemmaFailureKind::window:
        return "window";
    case GemmaFailureKind::cancelled:
        return "cancelled";
    case GemmaFailureKind::engine:
        break;
    }
    return "engine";
}

std::optional<std::string> warmRoundLine(const GemmaWarmSession::Fed& fed) {
    using Kind = GemmaWarmSession::Fed::Kind;
    const std::string ended = "Gemma warm round skipped or ended: ";
    switch (fed.kind) {
    case Kind::read:
        return "Gemma warm round tokens=" + std::to_string(fed.stats.tokens) +
               " reused=" + std::to_string(fed.stats.reused) + " seconds=" + shortestDecimal(fed.stats.seconds);
    case Kind::notYet:
        return std::nullopt;
    case Kind::skippedBehind:
        return ended + "skippedBehind";
    case Kind::skippedBatterySaver:
        return ended + "skippedBatterySaver";
    case Kind::skippedLowMemory:
        return ended + "skippedLowMemory";
    case Kind::windowFull:
        return ended + "windowFull";
    case Kind::stopped:
        return ended + "stopped";
    case Kind::failed:
        return ended + "failed(" + std::string(failureName(fed.failure)) + ")";
    }
    return std::nullopt;
}

std::int64_t chunkIndexAfter(const nlohmann::ordered_json& chunks) {
    std::int64_t next = 0;
    const auto entries = chunks.find("entries");
    if (entries == chunks.end() || !entries->is_array())
        return 0;
    for (const auto& entry : *entries) {
        if (!entry.is_object())
            continue;
        const auto index = entry.find("index");
        if (index != entry.end() && index->is_number_integer())
            next = std::max(next, index->get<std::int64_t>() + 1);
    }
    return next;
}

} // namespace

std::string LumivaneAppModel::liveReaderExpiredNotice() {
    return appText("Live notes paused. Your full note will still be written when you stop.");
}

std::string LumivaneAppModel::liveAskNothingHeard() {
    return appText("Nothing has been said yet that Lumivane could hear. Ask again once people are talking.");
}

void LumivaneAppModel::followLiveTranscript(std::shared_ptr<LiveMeetingTranscriber> transcriber) {
    if (!transcriber || activeMeetingID() != transcriber->meeting.id)
        return;
    if (liveMeetingTranscriber)
        liveMeetingTranscriber->abandon();
    if (liveNoteDrafter)
        liveNoteDrafter->abandon();
    liveNoteDrafter.reset();

    startGemmaWarmFeed(*transcriber);
    const bool warmFeedRuns = gemmaWarmFeed && gemmaWarmFeedMeetingID == transcriber->meeting.id;
    if (services_.capabilities.onDeviceModelAvailable || services_.onDeviceWriter)
        decideLiveDrafter(*transcriber, warmFeedRuns);

    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    std::weak_ptr<LiveMeetingTranscriber> weakTranscriber = transcriber;
    // Each callback stops once the model or the transcriber is gone, or the meeting is no longer active.
    auto guarded = [weak, weakTranscriber](void (LumivaneAppModel::*handle)(LiveMeetingTranscriber&)) {
        return [weak, weakTranscriber, handle] {
            const auto model = weak.lock();
            const auto held = weakTranscriber.lock();
            if (!model || !held || model->activeMeetingID() != held->meeting.id)
                return;
            ((*model).*handle)(*held);
        };
    };
    transcriber->onProgress = guarded(&LumivaneAppModel::transcriberProgressed);
    transcriber->onSegmentsChanged = guarded(&LumivaneAppModel::transcriberSegmentsChanged);
    liveReaderExpired.set(false);
    transcriber->onExpired = [weak, weakTranscriber] {
        const auto model = weak.lock();
        const auto held = weakTranscriber.lock();
        if (model && held && model->activeMeetingID() == held->meeting.id)
            model->liveReaderExpired.set(true);
    };
    liveMeetingTranscriber = std::move(transcriber);
    liveMeetingTranscriber->start();
}

void LumivaneAppModel::decideLiveDrafter(const LiveMeetingTranscriber& transcriber, bool warmFeedRuns) {
    if (!store)
        return;
    const auto& meeting = transcriber.meeting;
    const bool autoEnhance = autoEnhancementWillRun(meeting);
    const auto writer = services_.onDeviceWriter ? services_.onDeviceWriter() : std::nullopt;
    const bool available = services_.capabilities.onDeviceModelAvailable && writer.has_value();
    const auto mode = noteWritingMode(transcriptionPreferences->noteWritingModeRaw);
    const std::string id = meeting.id.uuidString();

    if (warmFeedRuns || !available || !shouldAttemptOnDeviceWriter(mode, autoEnhance)) {
        std::string reason;
        if (warmFeedRuns)
            reason = "gemma-writes-the-note";
        else if (!available)
            reason = "model-unavailable";
        else
            reason = "note-written-elsewhere mode=" + std::string(rawValue(mode)) +
                     " auto=" + (autoEnhance ? "true" : "false");
        services_.diagnostics->append("Live drafter off id=" + id + " reason=" + reason, "note-writing");
        return;
    }

    LiveNoteDrafterStart start{meeting, transcriber.artifacts, writer->writerFingerprint, {}, 0, {}};
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    start.typedNotes = [weak] {
        const auto model = weak.lock();
        return model ? model->liveNoteLines() : std::string();
    };
    bool continues = false;
    try {
        auto stored = store->loadPartialNoteChunks(transcriber.artifacts);
        const auto storedMeeting = stored.find("meetingID");
        const auto storedWriter = stored.find("writerFingerprint");
        continues = storedMeeting != stored.end() && storedMeeting->is_string() &&
                    Uuid::parse(storedMeeting->get<std::string>()) == meeting.id &&
                    storedWriter != stored.end() && storedWriter->is_string() &&
                    storedWriter->get<std::string>() == writer->writerFingerprint;
        if (continues) {
            start.nextChunkIndex = chunkIndexAfter(stored);
            start.chunks = std::move(stored);
        }
    } catch (const std::exception&) {
        continues = false;
    }
    if (!continues) {
        start.chunks = nlohmann::ordered_json{{"meetingID", id},
                                              {"writerFingerprint", writer->writerFingerprint},
                                              {"entries", nlohmann::ordered_json::array()}};
        start.nextChunkIndex = 0;
    }
    if (services_.makeLiveNoteDrafter)
        liveNoteDrafter = services_.makeLiveNoteDrafter(std::move(start));
    services_.diagnostics->append(
        "Live drafter on id=" + id + " chunkCharacters=" + std::to_string(writer->chunkCharacterBudget), "note-writing");
}

void LumivaneAppModel::transcriberProgressed(LiveMeetingTranscriber& transcriber) {
    if (!gemmaWarmFeed)
        return;
    std::int64_t consumed = 0;
    for (const auto& [channel, mark] : liveFinalizedMarks())
        consumed = std::max(consumed, mark);
    gemmaWarmFeed->progress(consumed, transcriber.backlogSeconds * 1000);
}

void LumivaneAppModel::transcriberSegmentsChanged(LiveMeetingTranscriber& transcriber) {
    const auto merged =
        TranscriptMerger::merge({livePartSegments, TranscriptMerger::offset(transcriber.segments, livePartOffset)});
    if (gemmaWarmFeed)
        gemmaWarmFeed->lines(merged);
    liveTranscriptSegments.set(TranscriptNonSpeech::speechOnly(merged));
    if (liveNoteDrafter)
        liveNoteDrafter->update(merged, transcriber.finalizedMilliseconds, transcriber.backlogSeconds);
    std::vector<TranscriptSegment> finalized;
    for (const auto& segment : merged) {
        const auto mark = transcriber.finalizedMilliseconds.find(segment.channel);
        const std::int64_t finalUpTo = mark == transcriber.finalizedMilliseconds.end() ? 0 : mark->second;
        if (segment.endMilliseconds <= finalUpTo)
            finalized.push_back(segment);
    }
    services_.prepSession->feed(finalized);
}

void LumivaneAppModel::liveTranscriptChanged() {
    liveFinalBubbles.set(services_.finalBubbles(liveTranscriptSegments()));
    if (!liveTranscriptSegments().empty() && liveAskAnswer() == liveAskNothingHeard())
        liveAskAnswer.set(std::nullopt);
}

std::optional<std::filesystem::path> LumivaneAppModel::activeMicrophoneAudioURL() const {
    if (activeResume)
        return activeResume->microphoneAudio;
    if (activeArtifacts)
        return activeArtifacts->microphoneAudio();
    return std::nullopt;
}

std::optional<std::filesystem::path> LumivaneAppModel::activeSystemAudioURL() const {
    if (activeResume)
        return activeResume->systemAudio;
    if (activeArtifacts)
        return activeArtifacts->systemAudio();
    return std::nullopt;
}

void LumivaneAppModel::startLiveTranscription() {
    const auto microphone = activeMicrophoneAudioURL();
    if (!microphone)
        return;
    std::optional<std::filesystem::path> micSegment;
    std::optional<std::filesystem::path> systemSegment;
    std::optional<std::int64_t> start;
    if (pendingResumeSegment) {
        micSegment = pendingResumeSegment->mic;
        systemSegment = pendingResumeSegment->system;
        start = livePartOffset;
    }
    services_.liveTranscription->start(*microphone, micSegment, start);
    const auto system = activeSystemAudioURL();
    if (activeMetadata && activeMetadata->captureMode == MeetingCaptureMode::conversation && system)
        services_.liveSystemTranscription->start(*system, systemSegment, start);
}

std::vector<LiveBubble> LumivaneAppModel::liveTailBubbles() const {
    const auto marks = liveFinalizedMarks();
    auto markOf = [&](AudioChannel channel) {
        const auto mark = marks.find(channel);
        return mark == marks.end() ? std::int64_t{0} : mark->second;
    };
    const auto microphone = services_.liveTranscription->lines(markOf(AudioChannel::microphone));
    const auto system = services_.liveSystemTranscription->lines(markOf(AudioChannel::system));
    return services_.tailBubbles(microphone, system, std::string(TranscriptSpeakerNames::me));
}

std::function<std::optional<nlohmann::ordered_json>()> LumivaneAppModel::draftsLoader(const MeetingListItem& item,
                                                                                      const ArtifactStore& store) {
    std::optional<std::shared_future<void>> pending;
    if (const auto found = pendingDrafts.find(item.id()); found != pendingDrafts.end()) {
        pending = found->second;
        pendingDrafts.erase(found);
    }
    return [pending, artifacts = item.artifacts, store, diagnostics = pipelineDiagnostics]()
               -> std::optional<nlohmann::ordered_json> {
        if (pending && pending->valid())
            pending->wait();
        std::error_code error;
        if (!std::filesystem::exists(artifacts.partialNoteChunks(), error))
            return std::nullopt;
        try {
            return store.loadPartialNoteChunks(artifacts);
        } catch (const std::exception& failure) {
            if (diagnostics)
                diagnostics("Partial note chunks unreadable, type=" + std::string(typeid(failure).name()));
            return std::nullopt;
        }
    };
}

// --- Local model warm feed ---

bool LumivaneAppModel::autoEnhancementWillRun(const MeetingMetadata& meeting) const {
    if (!enhancementReady())
        return false;
    if (keptMeetingLookup()->isKeptOrUnreadable(meeting.id))
        return false;
    const auto& mode = transcriptionPreferences->autoEnhanceModeRaw;
    if (mode == "always")
        return true;
    if (mode == "calendarOnly")
        return calendarOriginatedMeetingIDs.count(meeting.id) > 0 || meeting.calendarEvent.has_value();
    return false;
}

void LumivaneAppModel::startGemmaWarmFeed(const LiveMeetingTranscriber& transcriber) {
    const auto& meeting = transcriber.meeting;
    if (gemmaWarmFeed && gemmaWarmFeedMeetingID == meeting.id)
        return;
    if (gemmaWarmFeed) {
        gemmaWarmFeed->end(WarmFeed::End::discard);
        gemmaWarmFeed.reset();
        gemmaWarmFeedMeetingID.reset();
    }
    const auto mode = noteWritingMode(transcriptionPreferences->noteWritingModeRaw);
    if (!shouldAttemptOnDeviceWriter(mode, autoEnhancementWillRun(meeting)) || !services_.startWarmFeed)
        return;
    // The runtime calls the observer from its own thread: it only writes to the log.
    auto feed = services_.startWarmFeed(meeting, [diagnostics = services_.diagnostics](const GemmaWarmSession::Fed& fed) {
        if (const auto line = warmRoundLine(fed))
            diagnostics->append(*line, "note-writing");
    });
    if (feed) {
        gemmaWarmFeed = std::move(feed);
        gemmaWarmFeedMeetingID = meeting.id;
    }
}

void LumivaneAppModel::handOffGemmaWarmFeed() {
    if (gemmaWarmFeed)
        gemmaWarmFeed->end(livePartsComplete ? WarmFeed::End::noteFollows : WarmFeed::End::discard);
    gemmaWarmFeed.reset();
    gemmaWarmFeedMeetingID.reset();
}

} // namespace lumivane
