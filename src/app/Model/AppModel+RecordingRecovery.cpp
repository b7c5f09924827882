#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "audio/AudioCaptureRecovery.h"
#include "core/Localization/Localization.h"
#include "core/Recording/RecordingRecords.h"

#include <ctime>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace lumivane {

namespace {

std::string formatted(Instant at, icu::DateFormat* format) {
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(at.secondsSince1970() * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

// The local calendar day of a moment, comparable as a number.
long localDay(Instant at) {
    const std::time_t seconds = static_cast<std::time_t>(at.secondsSince1970());
    std::tm local{};
    localtime_r(&seconds, &local);
    return (local.tm_year + 1900L) * 10000L + (local.tm_mon + 1L) * 100L + local.tm_mday;
}

// The home page's line of a recording saved after the app closed, by the day it started.
std::string recoveredHomeLine(Instant startedAt, Instant now) {
    std::unique_ptr<icu::DateFormat> time(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale::getDefault()));
    const std::string clock = formatted(startedAt, time.get());
    if (localDay(startedAt) == localDay(now))
        return formatLocalized(appText("Your %@ recording was saved after Lumivane closed."), {clock});
    // A day before now, by the local calendar (days of 23 or 25 hours included).
    const std::time_t nowSeconds = static_cast<std::time_t>(now.secondsSince1970());
    std::tm yesterday{};
    localtime_r(&nowSeconds, &yesterday);
    yesterday.tm_mday -= 1;
    yesterday.tm_hour = 12;
    yesterday.tm_isdst = -1;
    const std::time_t yesterdayNoon = std::mktime(&yesterday);
    if (localDay(startedAt) == localDay(Instant::fromSecondsSince1970(static_cast<double>(yesterdayNoon))))
        return formatLocalized(appText("Your recording from yesterday at %@ was saved after Lumivane closed."), {clock});
    std::unique_ptr<icu::DateFormat> date(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault()));
    return formatLocalized(appText("Your recording from %@ at %@ was saved after Lumivane closed."),
                           {formatted(startedAt, date.get()), clock});
}

} // namespace

void LumivaneAppModel::resumeUnfinishedMeetingsAtLaunch() {
    launchQueuePending = true;
    const auto list = meetings();
    if (processingHandOver.recoverPauseSegments) {
        for (const auto& item : list) {
            if (activeMeetingID() == item.id())
                continue;
            if (processingHandOver.hasPauseSegmentsToMerge && processingHandOver.hasPauseSegmentsToMerge(item))
                (void)processingHandOver.recoverPauseSegments(item);
        }
    }
    if (processingHandOver.launchCandidates && processingHandOver.enqueue) {
        const std::set<Uuid> remoteOrigin =
            processingHandOver.remoteOriginMeetingIDs ? processingHandOver.remoteOriginMeetingIDs() : std::set<Uuid>{};
        for (const auto& candidate : processingHandOver.launchCandidates(meetings())) {
            const auto id = candidate.id();
            if (remoteOrigin.count(id))
                continue;
            if (automaticFailureCount(id) > 1) {
                recordingCompanions->diagnostics("loop guard hit id=" + id.uuidString(), "transcription");
                continue;
            }
            recordingCompanions->diagnostics("auto-resume at launch id=" + id.uuidString(), "transcription");
            if (processingHandOver.enqueue(id, true, false))
                recordingCompanions->diagnostics("enqueued id=" + id.uuidString() + " reason=launch",
                                                 "transcription");
        }
    }
    drainProcessingQueue();
    if (processingHandOver.retryAfterLaunchQueueIfDrained)
        processingHandOver.retryAfterLaunchQueueIfDrained();
}

std::shared_ptr<MainEvent> LumivaneAppModel::recoverInterruptedRecordingsAtLaunch() {
    if (!store)
        return nullptr;
    auto& recovery = *services_.crashRecovery;
    const auto list = meetings();
    std::set<Uuid> listed;
    for (const auto& item : list)
        listed.insert(item.id());
    recovery.prune(listed);
    const auto begun = recovery.begin(recovery.candidates(list, activeMeetingID()));
    if (begun.empty())
        return nullptr;
    auto done = std::make_shared<MainEvent>(*services_.main);
    runRecordingTask([](std::weak_ptr<LumivaneAppModel> weak, std::vector<MeetingListItem> begun, ArtifactStore library,
                        std::shared_ptr<MainEvent> done) -> Task<> {
        struct SetWhenDone {
            std::shared_ptr<MainEvent> event;
            ~SetWhenDone() { event->set(); }
        } setWhenDone{done};
        const auto model = weak.lock();
        if (!model)
            co_return;
        auto rebuilding =
            model->services_.crashRecovery->rebuild(begun, library, *model->recordingWorker_, *model->services_.main);
        const auto rebuilt = co_await rebuilding;
        if (rebuilt.empty())
            co_return;
        for (const auto& meeting : rebuilt) {
            model->reloadMeetings();
            const auto* listedItem = model->listedMeeting(meeting.id);
            if (listedItem && model->database) {
                auto* index = model->database.get();
                try {
                    auto indexing = model->onRecordingWorker([index, metadata = listedItem->metadata] {
                        index->upsertMeeting(metadata);
                    });
                    co_await indexing;
                } catch (const std::exception&) {
                    // The index catches up with the library at the next launch.
                }
            }
            if (model->processingHandOver.enqueue && model->processingHandOver.enqueue(meeting.id, true, false))
                model->recordingCompanions->diagnostics(
                    "enqueued id=" + meeting.id.uuidString() + " reason=crash-recovery", "transcription");
        }
        model->drainProcessingQueue();

        const auto last = rebuilt.back();
        auto notice = AppNotice::make(
            appText("Recording saved"),
            rebuilt.size() == 1
                ? recoveredHomeLine(last.startedAt, model->now())
                : formatLocalized(appText("%lld recordings were saved after Lumivane closed."),
                                  {std::to_string(rebuilt.size())}),
            AppNotice::Kind::info);
        notice.meetingID = last.id;
        notice.needsAction = true;
        notice.needsYouKind = NeedsYouKind::recovery;
        notice.noticeKey = "recovered:" + last.id.uuidString();
        notice.action = AppNotice::Action{appText("Open"), [weak, id = last.id] {
                                              const auto owner = weak.lock();
                                              if (!owner)
                                                  return;
                                              if (owner->openNote)
                                                  owner->openNote(id, ContentPage::home());
                                              owner->services_.crashRecovery->markOpened(id);
                                          }};
        model->notice.set(std::move(notice));
    }(weak_from_this(), begun, *store, done));
    return done;
}

Task<> LumivaneAppModel::recover(MeetingListItem item) {
    const auto self = shared_from_this();
    if (phase().holdsRecording() || !store)
        co_return;
    const ArtifactStore library = *store;
    const MeetingArtifacts artifacts = item.artifacts;
    MeetingMetadata rebuilt;
    try {
        // Assembling chunks of a long recording takes a while: the interface stays free meanwhile.
        auto work1 = onRecordingWorker([library, artifacts, expected = item.id(), clock = services_.clock] {
            const MeetingMetadata loaded = library.loadMetadata(artifacts);
            if (loaded.id != expected)
                throw std::runtime_error("The meeting folder holds meeting " + loaded.id.uuidString() +
                                         " instead of " + expected.uuidString() + ".");
            if (loaded.captureMode == MeetingCaptureMode::inPerson)
                AudioCaptureRecovery::recoverMicrophoneOnly(artifacts.microphoneAudio(), artifacts.systemAudio());
            else
                AudioCaptureRecovery::recoverDualChannel(artifacts.microphoneAudio(), artifacts.systemAudio());
            MeetingMetadata record = RecordingRecords::carried(loaded, MeetingStatus::captured);
            record.endedAt = loaded.endedAt ? loaded.endedAt : std::optional(clock->now());
            library.save(record, artifacts);
            return record;
        });
        rebuilt = co_await work1;
        if (database) {
            auto* index = database.get();
            auto work2 = onRecordingWorker([index, rebuilt] { index->upsertMeeting(rebuilt); });
            co_await work2;
        }
    } catch (const std::exception& error) {
        postRecordingNotice(appText("Recovery could not finish"), error.what(), AppNotice::Kind::problem);
        co_return;
    }
    reloadMeetings();
    postRecordingNotice(
        appText("Recording recovered"),
        rebuilt.captureMode == MeetingCaptureMode::inPerson
            ? appText("Microphone chunks were assembled and verified, and the silent companion was rebuilt to the "
                      "exact same duration. Source chunks remain in the meeting folder until processing succeeds.")
            : appText("Every finalized audio chunk was assembled and verified. The source chunks remain in the "
                      "meeting folder until processing succeeds."),
        AppNotice::Kind::info);
}

} // namespace lumivane
