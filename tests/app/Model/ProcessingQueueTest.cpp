#include "ProcessingFixture.h"

#include "app/RoughNoteRetry.h"

namespace lumivane::testing {
namespace {

using Lines = std::vector<std::string>;

class ProcessingQueueTest : public ProcessingTest {
protected:
    struct Reader : LiveMeetingTranscriber {
        Reader(MeetingMetadata meeting, std::vector<std::string>* abandoned)
            : LiveMeetingTranscriber(std::move(meeting), MeetingArtifacts("unused")), abandoned(abandoned) {}
        void abandon() override { abandoned->push_back(meeting.title); }
        std::vector<std::string>* abandoned;
    };

    std::vector<Uuid> queuedIDs() const {
        std::vector<Uuid> ids;
        for (const auto& entry : model->processingQueue.entries)
            ids.push_back(entry.id);
        return ids;
    }

    static std::vector<std::string> matching(const Lines& lines, const std::string& fragment) {
        Lines found;
        for (const auto& line : lines)
            if (line.find(fragment) != std::string::npos)
                found.push_back(line);
        return found;
    }
};

TEST_F(ProcessingQueueTest, TheMeetingStoppedLastGetsItsNoteFirstAndRunsNeverOverlap) {
    const auto running = stopped("Running", 30);
    const auto first = stopped("First", 20);
    const auto second = stopped("Second", 10);
    model->reloadMeetings();
    Gate gate;
    const auto runningFolder = running.artifacts.directory().filename().string();
    speech->hook = [&](const std::filesystem::path& audio) {
        if (audio.parent_path().filename() == runningFolder) {
            EXPECT_TRUE(gate.pass());
        }
    };
    model->startLocalProcessing(listed(running.id()), nullptr);
    runUntil([&] { return gate.waiting() > 0; });

    // Two recordings stop, one after the other, while that run transcribes.
    for (const auto* item : {&first, &second}) {
        ASSERT_TRUE(model->claimNewestNote(item->id()));
        model->newestNoteStopping = false;
        model->startLocalProcessing(listed(item->id()), nullptr);
        model->releaseNewestNoteClaim(item->id());
    }
    EXPECT_EQ(queuedIDs(), (std::vector<Uuid>{second.id(), first.id()}));
    EXPECT_EQ(model->newestNoteMeetingID(), second.id());

    gate.open();
    settle();
    const auto folder = [](const MeetingListItem& item) { return item.artifacts.directory().filename().string(); };
    const auto heard = speech->folders();
    ASSERT_EQ(heard.size(), 6u) << "two channel files per meeting";
    EXPECT_EQ((std::vector<std::string>{heard[0], heard[2], heard[4]}),
              (std::vector<std::string>{folder(running), folder(second), folder(first)}));
    EXPECT_EQ(speech->mostAtOnce(), 1);
    const auto log = lines();
    EXPECT_EQ(matching(log, "started"),
              (Lines{"transcription: started id=" + idOf(running) + " automatic=false",
                     "transcription: started id=" + idOf(second) + " automatic=false",
                     "transcription: started id=" + idOf(first) + " automatic=false"}));
    EXPECT_EQ(matching(log, "enqueued"), (Lines{"transcription: enqueued id=" + idOf(first) + " reason=busy",
                                                "transcription: enqueued id=" + idOf(second) + " reason=busy"}));
    for (const auto* item : {&running, &first, &second}) {
        EXPECT_EQ(library().loadMetadata(item->artifacts).status, MeetingStatus::ready) << item->metadata.title;
        EXPECT_TRUE(std::filesystem::exists(item->artifacts.smartSummary()));
    }
    EXPECT_FALSE(model->newestNoteMeetingID());
}

TEST_F(ProcessingQueueTest, StartingByHandRunsNowOrQueuesWithItsReason) {
    struct Case {
        std::string name;
        std::function<void(const MeetingListItem&)> arrange;
        std::optional<std::string> reason; // none: nothing queued
        bool atFront = false;
        std::optional<std::string> noticeTitle;
    };
    const Uuid other = Uuid::random();
    const std::vector<Case> cases = {
        {"not configured", [&](const MeetingListItem&) { model->transcriptionPreferences->isConfigured = false; },
         std::nullopt, false, "Set up local transcription"},
        {"already processing it", [&](const MeetingListItem& item) { model->processingMeetingID.set(item.id()); },
         std::nullopt},
        {"another is processing", [&](const MeetingListItem&) { model->processingMeetingID.set(other); }, "busy"},
        {"another is processing during a recording",
         [&](const MeetingListItem& item) {
             writeFile(item.artifacts.transcript(), "{}");
             model->processingMeetingID.set(other);
             model->activeMeetingID.set(other);
             model->phase.set(RecordingPhase::recording());
         },
         "recording"},
        {"claimed while another is processing",
         [&](const MeetingListItem& item) {
             model->processingMeetingID.set(other);
             model->setNewestNoteMeetingID(item.id());
         },
         "busy", true},
    };
    for (const auto& c : cases) {
        const auto item = stopped(c.name);
        model->reloadMeetings();
        const Uuid waiting = Uuid::random();
        model->processingQueue.entries = {{waiting, true}};
        c.arrange(listed(item.id()));
        lines();
        model->notice.set(std::nullopt);

        model->startLocalProcessing(listed(item.id()), nullptr);
        if (c.reason) {
            const auto expected = c.atFront ? std::vector<ProcessingQueue::Entry>{{item.id(), false}, {waiting, true}}
                                            : std::vector<ProcessingQueue::Entry>{{waiting, true}, {item.id(), false}};
            EXPECT_EQ(model->processingQueue.entries, expected) << c.name;
            EXPECT_EQ(lines(), Lines{"transcription: enqueued id=" + idOf(item) + " reason=" + *c.reason}) << c.name;
        } else {
            EXPECT_EQ(model->processingQueue.entries, (std::vector<ProcessingQueue::Entry>{{waiting, true}})) << c.name;
            EXPECT_TRUE(lines().empty()) << c.name;
        }
        EXPECT_EQ(model->notice() ? std::optional(model->notice()->title) : std::nullopt, c.noticeTitle) << c.name;
        if (c.noticeTitle) {
            EXPECT_EQ(model->notice()->kind, AppNotice::Kind::info);
        }

        model->processingMeetingID.set(std::nullopt);
        model->setNewestNoteMeetingID(std::nullopt);
        model->phase.set(RecordingPhase::idle());
        model->activeMeetingID.set(std::nullopt);
        model->transcriptionPreferences->isConfigured = true;
        model->processingQueue.entries.clear();
        settle();
    }
}

TEST_F(ProcessingQueueTest, WhetherAMeetingCanBeProcessedFollowsItsStatusAndFiles) {
    struct Case {
        std::string name;
        MeetingStatus status;
        std::vector<std::string> files;
        std::function<void(MeetingMetadata&)> record;
        bool recordingAnother = false;
        bool expected = false;
    };
    const auto none = [](MeetingMetadata&) {};
    const auto pendingPart = [](MeetingMetadata& m) { m.pendingResumedPart = PendingResumedPart{}; };
    const std::vector<Case> cases = {
        {"captured, microphone only", MeetingStatus::captured, {"mic.wav"}, none, false, false},
        {"captured, both channels", MeetingStatus::captured, {"mic.wav", "system.wav"}, none, false, true},
        {"failed, transcript without note", MeetingStatus::failed, {"transcript.json"}, none, false, true},
        {"ready with its note", MeetingStatus::ready, {"transcript.json", "smart-summary.md"}, none, false, false},
        {"ready with only the AI note", MeetingStatus::ready, {"transcript.json", "enhanced.md"}, none, false, false},
        {"ready, transcript without note", MeetingStatus::ready, {"transcript.json"}, none, false, true},
        {"awaiting keep, both channels", MeetingStatus::captured, {"mic.wav", "system.wav"},
         [](MeetingMetadata& m) { m.awaitingKeep = true; }, false, true},
        {"awaiting keep, ready with transcript", MeetingStatus::ready, {"transcript.json"},
         [](MeetingMetadata& m) { m.awaitingKeep = true; }, false, false},
        {"resumed before, no part pending", MeetingStatus::captured, {"mic.wav", "system.wav"},
         [](MeetingMetadata& m) { m.resumedAt = std::vector<Instant>{m.startedAt + 30}; }, false, false},
        {"pending part with both files", MeetingStatus::ready, {"mic-2.wav", "system-2.wav"}, pendingPart, false, true},
        {"pending part, microphone only", MeetingStatus::ready, {"mic-2.wav"}, pendingPart, false, false},
        {"still recording", MeetingStatus::recording, {"mic.wav", "system.wav"}, none, false, false},
        {"during a recording, no transcript", MeetingStatus::captured, {"mic.wav", "system.wav"}, none, true, false},
        {"during a recording, with transcript", MeetingStatus::failed, {"transcript.json"}, none, true, true},
    };
    for (const auto& c : cases) {
        auto item = saveMeeting(c.name, clock.now(), c.status);
        c.record(item.metadata);
        library().save(item.metadata, item.artifacts);
        for (const auto& file : c.files)
            writeFile(item.artifacts.directory() / file, "x");
        if (c.recordingAnother) {
            model->activeMeetingID.set(Uuid::random());
            model->phase.set(RecordingPhase::recording());
        }
        EXPECT_EQ(model->canProcess(item), c.expected) << c.name;
        model->phase.set(RecordingPhase::idle());
        model->activeMeetingID.set(std::nullopt);
    }
    const auto item = stopped("Active");
    model->activeMeetingID.set(item.id());
    model->phase.set(RecordingPhase::paused());
    writeFile(item.artifacts.transcript(), "x");
    EXPECT_FALSE(model->canProcess(item)) << "never the meeting being recorded";
    model->phase.set(RecordingPhase::idle());
    model->activeMeetingID.set(std::nullopt);
    model->processingQueue.entries.clear();
}

TEST_F(ProcessingQueueTest, VanishedAndFinishedEntriesAreDroppedWithTheirReaders) {
    const auto deleted = stopped("Deleted", 40);
    auto done = saveMeeting("Done", clock.now() - 1800, MeetingStatus::ready);
    writeFile(done.artifacts.transcript(), "{}");
    writeFile(done.artifacts.smartSummary(), "# Note");
    const auto next = stopped("Next", 20);
    model->reloadMeetings();
    std::filesystem::remove_all(deleted.artifacts.directory());
    model->reloadMeetings();
    std::vector<std::string> abandoned;
    model->processingQueue.entries = {{deleted.id(), false}, {done.id(), false}, {next.id(), true}};
    model->queuedLiveReaders[deleted.id()] = std::make_shared<Reader>(deleted.metadata, &abandoned);
    model->queuedLiveReaders[done.id()] = std::make_shared<Reader>(done.metadata, &abandoned);

    model->drainProcessingQueue();
    EXPECT_EQ(abandoned, (std::vector<std::string>{"Deleted", "Done"}));
    EXPECT_EQ(model->processingMeetingID(), next.id());
    EXPECT_TRUE(model->processingQueue.entries.empty());
    EXPECT_TRUE(model->queuedLiveReaders.empty());
    EXPECT_EQ(lines(), Lines{"transcription: started id=" + idOf(next) + " automatic=true"});
    settle();
}

TEST_F(ProcessingQueueTest, TheDrainWaitsWhileAnythingElseHoldsIt) {
    const auto meeting = stopped("Waiting");
    model->reloadMeetings();
    model->processingQueue.entries = {{meeting.id(), false}};
    auto processor = model->localMeetingProcessor;
    const std::vector<std::pair<std::string, std::function<void(bool)>>> holds = {
        {"beginning a recording", [&](bool on) { model->isBeginningRecording = on; }},
        {"processing another",
         [&](bool on) { model->processingMeetingID.set(on ? std::optional(Uuid::random()) : std::nullopt); }},
        {"not configured", [&](bool on) { model->transcriptionPreferences->isConfigured = !on; }},
        {"no processor", [&](bool on) { model->localMeetingProcessor = on ? nullptr : processor; }},
        {"no library", [&](bool on) { model->store = on ? std::nullopt : std::optional(library()); }},
        {"newest stopping", [&](bool on) { model->newestNoteStopping = on; }},
    };
    for (const auto& [name, hold] : holds) {
        hold(true);
        model->drainProcessingQueue();
        EXPECT_EQ(model->processingQueue.entries.size(), 1u) << name;
        hold(false);
    }
    EXPECT_TRUE(lines().empty());
    // A recording that ends drains the queue by itself.
    model->phase.set(RecordingPhase::recording());
    model->phase.set(RecordingPhase::idle());
    EXPECT_EQ(model->processingMeetingID(), meeting.id());
    settle();
}

TEST_F(ProcessingQueueTest, AClaimThatCannotBeTakenGivesWayAndOnlyItsOwnReleaseEndsIt) {
    const auto earlier = stopped("Earlier", 30);
    const auto claimed = stopped("Claimed", 10);
    model->reloadMeetings();
    // During another recording the claimed meeting (no transcript yet) cannot be taken.
    library().save(TranscriptDocument(earlier.id(), {TranscriptSegment::make(0, 900, AudioChannel::microphone,
                                                                           std::nullopt, "Ready to ship.")}),
                   earlier.artifacts);
    model->activeMeetingID.set(Uuid::random());
    model->phase.set(RecordingPhase::recording());
    model->processingQueue.entries = {{claimed.id(), false}, {earlier.id(), false}};
    model->setNewestNoteMeetingID(claimed.id());

    model->releaseNewestNoteClaim(earlier.id());
    EXPECT_EQ(model->newestNoteMeetingID(), claimed.id()) << "another meeting's release changes nothing";

    model->drainProcessingQueue();
    EXPECT_FALSE(model->newestNoteMeetingID());
    EXPECT_EQ(model->processingMeetingID(), earlier.id());
    EXPECT_EQ(model->processingQueue.entries, (std::vector<ProcessingQueue::Entry>{{claimed.id(), false}}));
    settle();

    // A claim whose meeting is not queued is cleared by the next drain.
    model->processingQueue.entries.clear();
    model->setNewestNoteMeetingID(Uuid::random());
    model->drainProcessingQueue();
    EXPECT_FALSE(model->newestNoteMeetingID());
    model->phase.set(RecordingPhase::idle());
}

TEST_F(ProcessingQueueTest, OnceTheLaunchQueueHasDrainedTheRoughNoteRetryRunsOnce) {
    const auto rough = roughlyWritten("Rough");
    model->reloadMeetings();
    model->launchQueuePending = true;
    model->processingMeetingID.set(Uuid::random());
    model->retryAfterLaunchQueueIfDrained();
    EXPECT_TRUE(model->launchQueuePending) << "a run still holds the slot";
    model->processingMeetingID.set(std::nullopt);

    model->drainProcessingQueue();
    EXPECT_FALSE(model->launchQueuePending);
    EXPECT_EQ(model->rewritingMeetingID(), rough.id());
    settle();
    const auto log = lines();
    EXPECT_EQ(matching(log, "rough note retry start"),
              Lines{"note-writing: rough note retry start id=" + idOf(rough) + " attempt=1 trigger=launch"});
    // The writer is unavailable here: the retry fails quietly and may be tried again later.
    EXPECT_EQ(matching(log, "rough note retry failed").size(), 1u);
    EXPECT_FALSE(model->notice());
    EXPECT_EQ(RoughRetryRecord::load(defaults, rough.id())->attempts, 1);

    clock.advance(std::chrono::seconds(3600));
    model->drainProcessingQueue();
    EXPECT_FALSE(model->rewritingMeetingID()) << "the launch retry runs once";
}

TEST_F(ProcessingQueueTest, ARoughNoteIsRetriedAtMostThreeTimesTenMinutesApartWithinAWeek) {
    const auto old = roughlyWritten("Old", 8 * 24);
    const auto recent = roughlyWritten("Recent", 24);
    model->reloadMeetings();
    auto started = [&] {
        const auto rewriting = model->rewritingMeetingID();
        settle();
        return rewriting;
    };

    model->retryRoughNoteIfNeeded("selection");
    EXPECT_EQ(started(), recent.id());
    EXPECT_EQ(matching(lines(), "retry start"),
              Lines{"note-writing: rough note retry start id=" + idOf(recent) + " attempt=1 trigger=selection"});
    auto record = RoughRetryRecord::load(defaults, recent.id());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->attempts, 1);
    EXPECT_EQ(record->last, clock.now());

    clock.advance(std::chrono::seconds(599));
    model->retryRoughNoteIfNeeded("foreground");
    EXPECT_FALSE(started()) << "within ten minutes of the last try";

    for (int attempt = 2; attempt <= 3; ++attempt) {
        clock.advance(std::chrono::seconds(601));
        model->retryRoughNoteIfNeeded("foreground");
        EXPECT_EQ(started(), recent.id()) << attempt;
        EXPECT_EQ(RoughRetryRecord::load(defaults, recent.id())->attempts, attempt);
    }
    clock.advance(std::chrono::seconds(3600));
    model->retryRoughNoteIfNeeded("foreground");
    EXPECT_FALSE(started()) << "three tries are all; the eight-day-old note is never tried";
    EXPECT_FALSE(defaults.value("note.roughRetry." + old.id().uuidString()));
}

TEST_F(ProcessingQueueTest, ARetryWaitsForAQuietForegroundApp) {
    roughlyWritten("Rough");
    model->reloadMeetings();
    bool active = false;
    model->roughRetryConditions.appIsActive = [&] { return active; };
    model->retryRoughNoteIfNeeded("foreground");
    active = true;
    for (const auto& phase : {RecordingPhase::preparing(), RecordingPhase::recording(), RecordingPhase::paused(),
                              RecordingPhase::stopping(), RecordingPhase::stopFailed("disk full")}) {
        model->phase.set(phase);
        model->retryRoughNoteIfNeeded("foreground");
    }
    model->phase.set(RecordingPhase::failed("no microphone"));
    model->processingQueue.entries.push_back({Uuid::random(), false});
    model->retryRoughNoteIfNeeded("foreground");
    model->processingQueue.entries.clear();
    writerAvailable = false;
    model->retryRoughNoteIfNeeded("foreground");
    writerAvailable = true;
    EXPECT_FALSE(model->rewritingMeetingID());
    EXPECT_TRUE(matching(lines(), "retry start").empty());

    model->retryRoughNoteIfNeeded("chain");
    EXPECT_TRUE(model->rewritingMeetingID()) << "a failed recording holds nothing";
    settle();
}

TEST(RoughNoteRetryTest, TheSelectedMeetingComesFirstThenTheLaterStart) {
    const Instant now = Instant::fromSecondsSince1970(1'767'225'600);
    auto item = [&](double hoursAgo) {
        MeetingMetadata metadata(Uuid::random(), "M", now - hoursAgo * 3600, now, MeetingStatus::ready, "general",
                                 MeetingCaptureMode::conversation);
        metadata.noteWriter = NoteWriterKind::extractive;
        return MeetingListItem{metadata, MeetingArtifacts("/library/" + metadata.id.uuidString())};
    };
    const auto older = item(5);
    const auto newer = item(1);
    const auto transcriptOnly = [](const std::filesystem::path& file) { return file.filename() == "transcript.json"; };
    auto order = RoughNoteRetry::candidates({older, newer}, std::nullopt, {}, now, transcriptOnly);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].id(), newer.id());
    order = RoughNoteRetry::candidates({older, newer}, older.id(), {}, now, transcriptOnly);
    EXPECT_EQ(order[0].id(), older.id());
}

TEST(ProcessingQueueEntriesTest, AMeetingIsQueuedOnceAndMovesToTheFrontWhenClaimed) {
    ProcessingQueue queue;
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    EXPECT_TRUE(queue.enqueue(a, true, false));
    EXPECT_TRUE(queue.enqueue(b, false, false));
    EXPECT_TRUE(queue.enqueue(c, false, true));
    EXPECT_FALSE(queue.enqueue(a, false, false));
    EXPECT_EQ(queue.entries, (std::vector<ProcessingQueue::Entry>{{c, false}, {a, true}, {b, false}}));
    EXPECT_FALSE(queue.enqueue(b, true, true));
    EXPECT_EQ(queue.entries, (std::vector<ProcessingQueue::Entry>{{b, false}, {c, false}, {a, true}}))
        << "a waiting meeting keeps its own flag";
    queue.remove(c);
    EXPECT_EQ(queue.entries, (std::vector<ProcessingQueue::Entry>{{b, false}, {a, true}}));
}

} // namespace
} // namespace lumivane::testing
