#include "ProcessorFixture.h"

#include "audio/AudioRetentionManager.h"
#include "audio/SteadyLevel.h"
#include "core/OnDeviceNotes/StoredNoteChunks.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "support/PulseServer.h"
#include "core/concurrency/Cancellation.h"
#include "core/Processing/MeetingTitle.h"

#include <chrono>
#include <future>
#include <thread>

namespace lumivane::testing {
namespace {

using namespace std::chrono_literals;

class LocalMeetingProcessorTest : public ProcessorFixture {
protected:
    std::shared_ptr<ScriptedTranscriber> transcriber = [] {
        auto made = std::make_shared<ScriptedTranscriber>();
        made->microphone = {line(0, AudioChannel::microphone, "We agreed to ship the quarterly planning report on Friday."),
                            line(9000, AudioChannel::microphone, "I will send the budget numbers to finance tomorrow.")};
        made->system = {line(4000, AudioChannel::system, "The design review moves to next Tuesday afternoon."),
                        line(14000, AudioChannel::system, "Maria owns the customer interviews for the launch.")};
        return made;
    }();

    LocalMeetingProcessor::ProcessOptions withTranscriber() const {
        LocalMeetingProcessor::ProcessOptions options;
        options.transcriber = transcriber;
        return options;
    }

    static std::string bytes(const std::filesystem::path& file) { return readFile(file); }
};

TEST_F(LocalMeetingProcessorTest, AFailureAfterTheMeetingWasMarkedReadyPutsTheAdmittedRecordBackExactly) {
    // The Trash refuses the raw audio after meeting.json already says ready.
    trash->failingCalls = {1};
    LocalMeetingProcessor processor(dependencies());
    const auto meeting = captured();
    const auto artifacts = folderWithAudio(meeting);
    const auto admittedBytes = bytes(artifacts.metadata());

    EXPECT_THROW(processor.process(meeting, artifacts, store, preferences(), withTranscriber(), context()),
                 AudioRetentionError);

    EXPECT_EQ(bytes(artifacts.metadata()), admittedBytes);
    EXPECT_EQ(database->loadTranscript(meeting.id)->segments.size(), 4u); // the index had been written
    EXPECT_EQ(activity->open(), 0);
}

TEST_F(LocalMeetingProcessorTest, AFailureKeepsARenameAndAMoveMadeWhileTheRunWorked) {
    LocalMeetingProcessor processor(dependencies());
    const auto meeting = captured();
    const auto artifacts = folderWithAudio(meeting);
    const auto folder = Uuid::random();
    transcriber->hook = [&](AudioChannel channel) {
        if (channel != AudioChannel::system) return;
        auto renamed = store.loadMetadata(artifacts);
        renamed.title = "Roadmap sync";
        renamed.titleIsUserOwned = true;
        renamed.folderID = folder;
        store.save(renamed, artifacts);
        throw std::runtime_error("transcriber broke");
    };

    EXPECT_THROW(processor.process(meeting, artifacts, store, preferences(), withTranscriber(), context()),
                 std::runtime_error);

    auto expected = store.loadMetadata(artifacts);
    EXPECT_EQ(expected.status, MeetingStatus::captured);
    EXPECT_EQ(expected.title, "Roadmap sync");
    EXPECT_EQ(expected.folderID, folder);
    // Only the title and the folder are taken over; the rest is the admitted record.
    expected.title = meeting.title;
    expected.folderID = meeting.folderID;
    EXPECT_EQ(expected, meeting);
    EXPECT_EQ(database->loadMeeting(meeting.id)->status, MeetingStatus::captured);
}

TEST_F(LocalMeetingProcessorTest, ACancelledRunRestoresTheRecordAndSaysCancelled) {
    LocalMeetingProcessor processor(dependencies());
    const auto meeting = captured();
    const auto artifacts = folderWithAudio(meeting);
    const auto admittedBytes = bytes(artifacts.metadata());
    std::stop_source stop;
    transcriber->hook = [&](AudioChannel) { stop.request_stop(); };

    EXPECT_THROW(processor.process(meeting, artifacts, store, preferences(), withTranscriber(),
                                   RunContext(SystemClock::shared(), stop.get_token())),
                 CancellationError);
    EXPECT_EQ(bytes(artifacts.metadata()), admittedBytes);
}

TEST_F(LocalMeetingProcessorTest, SuccessTakesTheSuggestedTitleForAnAutomaticOneAndIndexesTheNote) {
    auto made = dependencies();
    made.titleGenerator = [](const std::string&, const std::optional<std::string>&, std::stop_token) {
        return std::optional<std::string>("Quarterly planning");
    };
    LocalMeetingProcessor processor(made);
    const auto meeting = captured("Meeting · 3");
    const auto artifacts = folderWithAudio(meeting);

    const auto result = processor.process(meeting, artifacts, store, preferences(), withTranscriber(), context());

    const auto saved = store.loadMetadata(artifacts);
    EXPECT_EQ(saved.status, MeetingStatus::ready);
    EXPECT_EQ(result.suggestedTitle, "Quarterly planning");
    EXPECT_EQ(saved.title, "Quarterly planning");
    EXPECT_TRUE(saved.titleIsGuess);
    EXPECT_EQ(database->loadMeeting(meeting.id)->status, MeetingStatus::ready);
    EXPECT_FALSE(database->search("interviews", 5).empty());
}

struct Refusal {
    const char* name;
    std::function<void(MeetingMetadata&)> change;
    LocalMeetingProcessorError::Case expected;
};

TEST_F(LocalMeetingProcessorTest, RefusedMeetingsAreLeftUntouched) {
    const std::vector<Refusal> refusals{
        {"recording", [](MeetingMetadata& m) { m.status = MeetingStatus::recording; },
         LocalMeetingProcessorError::Case::meetingIsStillRecording},
        {"held for keep", [](MeetingMetadata& m) { m.status = MeetingStatus::ready; m.awaitingKeep = true; },
         LocalMeetingProcessorError::Case::waitingForKeep},
        {"resumed", [](MeetingMetadata& m) { m.resumedAt = std::vector<Instant>{Instant::fromSecondsSince1970(1765000500)}; },
         LocalMeetingProcessorError::Case::resumedMeetingCannotBeRebuilt},
    };
    LocalMeetingProcessor processor(dependencies());
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        auto meeting = captured();
        refusal.change(meeting);
        const auto artifacts = folderWithAudio(meeting);
        const auto before = bytes(artifacts.metadata());
        try {
            processor.process(meeting, artifacts, store, preferences(), withTranscriber(), context());
            ADD_FAILURE() << "admitted";
        } catch (const LocalMeetingProcessorError& error) {
            EXPECT_EQ(error.errorCase(), refusal.expected);
        }
        EXPECT_EQ(bytes(artifacts.metadata()), before);
    }
    // Another meeting's id: the caller's id is the expected one.
    const auto meeting = captured();
    const auto artifacts = folderWithAudio(meeting);
    auto other = meeting;
    other.id = Uuid::random();
    try {
        processor.process(other, artifacts, store, preferences(), withTranscriber(), context());
        ADD_FAILURE() << "admitted";
    } catch (const LocalMeetingProcessorError& error) {
        EXPECT_EQ(error.expected(), other.id);
        EXPECT_EQ(error.found(), meeting.id);
    }
}

TEST_F(LocalMeetingProcessorTest, ALinkedOrMissingMicrophoneFileIsRefusedAndTheRecordRestored) {
    LocalMeetingProcessor processor(dependencies());
    {
        const auto meeting = captured();
        const auto artifacts = store.createMeeting(meeting);
        writeFile(environment.root() / "elsewhere.wav", "RIFF");
        std::filesystem::create_symlink(environment.root() / "elsewhere.wav", artifacts.microphoneAudio());
        writeFile(artifacts.systemAudio(), "RIFF");
        try {
            processor.process(meeting, artifacts, store, preferences(), withTranscriber(), context());
            ADD_FAILURE() << "a linked file was read";
        } catch (const LocalMeetingProcessorError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Lumivane refused a linked or non-regular meeting artifact: " + artifacts.microphoneAudio().string() + ".");
        }
        EXPECT_EQ(store.loadMetadata(artifacts).status, MeetingStatus::captured);
    }
    {
        const auto meeting = captured();
        const auto artifacts = store.createMeeting(meeting);
        std::filesystem::create_directory(artifacts.microphoneAudio());
        writeFile(artifacts.systemAudio(), "RIFF");
        EXPECT_THROW(processor.process(meeting, artifacts, store, preferences(), withTranscriber(), context()),
                     LocalMeetingProcessorError);
    }
    {
        const auto meeting = captured();
        const auto artifacts = store.createMeeting(meeting);
        writeFile(artifacts.systemAudio(), "RIFF");
        EXPECT_THROW(processor.process(meeting, artifacts, store, preferences(), withTranscriber(), context()),
                     std::filesystem::filesystem_error);
    }
}

TEST_F(LocalMeetingProcessorTest, AVeryShortRecordingIsHeldForKeepWithoutANote) {
    LocalMeetingProcessor processor(dependencies());
    const auto meeting = captured();
    const auto artifacts = folderWithAudio(meeting);
    auto options = withTranscriber();
    options.shortRecordingCheck = ShortRecordingCheck{[](const MeetingArtifacts&, const MeetingMetadata&) { return 12.5; }};
    bool completed = false;
    options.onTranscriptionComplete = [&] { completed = true; };

    const auto result = processor.process(meeting, artifacts, store, preferences(), options, context());

    EXPECT_TRUE(result.heldForKeep);
    EXPECT_TRUE(result.smartSummary.empty());
    EXPECT_FALSE(completed);
    const auto saved = store.loadMetadata(artifacts);
    EXPECT_EQ(saved.status, MeetingStatus::ready);
    EXPECT_TRUE(saved.awaitingKeep);
    EXPECT_FALSE(std::filesystem::exists(artifacts.smartSummary()));
    EXPECT_TRUE(activity->begun().empty());
    std::lock_guard guard(logLock);
    EXPECT_EQ(logLines, std::vector<std::string>{"transcription: short recording held id=" + meeting.id.uuidString() +
                                                 " seconds=12 words=35"});
}

TEST_F(LocalMeetingProcessorTest, AnArmedHandOverEndsTheRunWithTheTranscriptAndNoNote) {
    LocalMeetingProcessor processor(dependencies());
    const auto meeting = captured();
    const auto artifacts = folderWithAudio(meeting);
    auto options = withTranscriber();
    options.fullPassHandOver = std::make_shared<FullPassHandOver>();
    options.fullPassHandOver->arm(meeting.id);

    EXPECT_THROW(processor.process(meeting, artifacts, store, preferences(), options, context()), FullPassHandedOver);

    EXPECT_EQ(store.loadMetadata(artifacts).status, MeetingStatus::processing);
    EXPECT_EQ(store.loadTranscript(artifacts).segments.size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(artifacts.smartSummary()));
    EXPECT_EQ(activity->open(), 0);
    // Consumed once: the next run writes the note.
    auto again = store.loadMetadata(artifacts);
    EXPECT_NO_THROW(processor.process(again, artifacts, store, preferences(), options, context()));
}

// --- Rewriting ---

std::optional<OnDeviceNoteResult> writtenNote(const MeetingMetadata&, const TranscriptDocument&, const std::vector<RawNote>&,
                                              const std::optional<std::string>&, const std::optional<std::string>&,
                                              const NoteProgress& progress, const RunContext&) {
    if (progress) progress(1, 1);
    return OnDeviceNoteResult{"## Summary\n\nThe report ships on Friday.\n", "Quarterly planning", 0, std::nullopt};
}

TEST_F(LocalMeetingProcessorTest, ARewriteStartedDuringARunOfTheSameMeetingWaitsForIt) {
    auto made = dependencies();
    made.noteGenerator = writtenNote;
    LocalMeetingProcessor processor(made);
    const auto meeting = captured();
    const auto artifacts = folderWithAudio(meeting);
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    transcriber->hook = [&, once = std::make_shared<std::once_flag>()](AudioChannel) {
        std::call_once(*once, [&] {
            entered.set_value();
            ASSERT_EQ(released.wait_for(30s), std::future_status::ready);
        });
    };
    auto options = withTranscriber();
    auto preferencesWithoutWriter = preferences();
    preferencesWithoutWriter.noteWritingModeRaw = "neither";
    auto run = std::async(std::launch::async, [&] {
        return processor.process(meeting, artifacts, store, preferencesWithoutWriter, options, context());
    });
    ASSERT_EQ(entered.get_future().wait_for(30s), std::future_status::ready);

    // While the run works the meeting is "processing": a rewrite that did not wait would be refused.
    auto rewrite = std::async(std::launch::async, [&] {
        processor.rewriteNote(meeting, artifacts, store, preferences(), std::nullopt, {}, context());
    });
    EXPECT_EQ(rewrite.wait_for(200ms), std::future_status::timeout);
    release.set_value();

    ASSERT_EQ(run.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(run.get().noteWriter, NoteWriterKind::extractive);
    ASSERT_EQ(rewrite.wait_for(60s), std::future_status::ready);
    EXPECT_NO_THROW(rewrite.get());
    const auto saved = store.loadMetadata(artifacts);
    EXPECT_EQ(saved.noteWriter, NoteWriterKind::onDeviceModel);
    EXPECT_NE(store.loadText(artifacts.smartSummary()).find("The report ships on Friday."), std::string::npos);
    EXPECT_EQ(database->loadEnhancedNotes(meeting.id)->markdown, store.loadText(artifacts.smartSummary()));
}

TEST_F(LocalMeetingProcessorTest, WithoutAnOnDeviceModelARewriteSaysSoAndChangesNothing) {
    LocalMeetingProcessor processor(dependencies()); // no writer on this computer
    const auto meeting = captured();
    const auto artifacts = folderWithAudio(meeting);
    processor.process(meeting, artifacts, store, preferences(), withTranscriber(), context());
    const auto recordBefore = bytes(artifacts.metadata());
    const auto noteBefore = bytes(artifacts.smartSummary());

    try {
        processor.rewriteNote(meeting, artifacts, store, preferences(), std::nullopt, {}, context());
        ADD_FAILURE() << "rewrote without a writer";
    } catch (const NoteRewriteError& error) {
        EXPECT_EQ(error.errorCase(), NoteRewriteError::Case::writerUnavailable);
        EXPECT_STREQ(error.what(), "The on-device writer could not write a note right now. Your old note is unchanged.");
    }
    EXPECT_EQ(bytes(artifacts.metadata()), recordBefore);
    EXPECT_EQ(bytes(artifacts.smartSummary()), noteBefore);
    EXPECT_EQ(activity->open(), 0);
}

TEST_F(LocalMeetingProcessorTest, ARewriteRefusesAMeetingThatIsNotReady) {
    LocalMeetingProcessor processor(dependencies());
    const auto meeting = captured();
    const auto artifacts = folderWithAudio(meeting);
    try {
        processor.rewriteNote(meeting, artifacts, store, preferences(), std::nullopt, {}, context());
        ADD_FAILURE() << "rewrote a captured meeting";
    } catch (const LocalMeetingProcessorError& error) {
        EXPECT_STREQ(error.what(), "Finish processing this meeting before rewriting its note.");
    }
}

TEST_F(LocalMeetingProcessorTest, AResumedPartWithALiveTranscriptIsShiftedOntoTheMeetingTimeline) {
    LocalMeetingProcessor processor(dependencies());
    auto meeting = captured();
    meeting.status = MeetingStatus::ready;
    const auto artifacts = store.createMeeting(meeting);
    store.save(TranscriptDocument(meeting.id, {line(0, AudioChannel::microphone, "We agreed to ship on Friday.")}), artifacts);
    writeFile(artifacts.microphoneAudio(3), "RIFF");
    writeFile(artifacts.systemAudio(3), "RIFF");
    PendingResumedPart part;
    part.number = 3;
    part.startedAt = Instant::fromSecondsSince1970(1765000200);
    part.endedAt = Instant::fromSecondsSince1970(1765000260);
    part.offsetMilliseconds = 60000;
    part.baseSegmentCount = 1;
    meeting.pendingResumedPart = part;
    store.save(meeting, artifacts);
    const TranscriptDocument live(meeting.id, {line(500, AudioChannel::system, "Maria owns the customer interviews.")});
    LocalMeetingProcessor::ResumedPartOptions options;
    options.transcriber = transcriber;
    bool completed = false;
    options.onTranscriptionComplete = [&] { completed = true; };

    const auto result = processor.processResumedPart(meeting, live, artifacts, store, preferences(), options, context());

    ASSERT_EQ(result.transcript.segments.size(), 2u);
    EXPECT_EQ(result.transcript.segments[1].startMilliseconds, 60500);
    EXPECT_EQ(transcriber->calls, 0);
    EXPECT_TRUE(completed);
    EXPECT_FALSE(store.loadMetadata(artifacts).pendingResumedPart.has_value());
}

TEST_F(LocalMeetingProcessorTest, AResumedPartWhoseTranscriptShrankIsNotMergedAndThePartStays) {
    LocalMeetingProcessor processor(dependencies());
    auto meeting = captured();
    meeting.status = MeetingStatus::ready;
    const auto artifacts = store.createMeeting(meeting);
    store.save(TranscriptDocument(meeting.id, {line(0, AudioChannel::microphone, "Only one line.")}), artifacts);
    writeFile(artifacts.microphoneAudio(2), "RIFF");
    writeFile(artifacts.systemAudio(2), "RIFF");
    PendingResumedPart part;
    part.baseSegmentCount = 4;
    meeting.pendingResumedPart = part;
    store.save(meeting, artifacts);
    const auto before = bytes(artifacts.metadata());
    LocalMeetingProcessor::ResumedPartOptions options;
    options.transcriber = transcriber;

    try {
        processor.processResumedPart(meeting, std::nullopt, artifacts, store, preferences(), options, context());
        ADD_FAILURE() << "merged";
    } catch (const LocalMeetingProcessorError& error) {
        EXPECT_EQ(error.errorCase(), LocalMeetingProcessorError::Case::resumedTranscriptChanged);
    }
    EXPECT_EQ(bytes(artifacts.metadata()), before);
}

} // namespace
} // namespace lumivane::testing

namespace lumivane::testing {
namespace {

class SharedRoutinesTest : public ProcessorFixture {
protected:
    std::mutex linesLock;
    std::vector<std::string> hookLines;
    void SetUp() override {
        ProcessingDiagnostics::setSink([this](const std::string& line) {
            std::lock_guard guard(linesLock);
            hookLines.push_back(line);
        });
    }
    void TearDown() override { ProcessingDiagnostics::setSink({}); }
};

TEST_F(SharedRoutinesTest, AnUnreadableWorkFileStartsTheCacheEmptyAndStays) {
    const auto meeting = captured();
    const auto artifacts = store.createMeeting(meeting);
    writeFile(artifacts.partialNoteChunks(), "{not json");
    const auto cache = LocalMeetingProcessor::workCache(meeting.id, artifacts, store);
    EXPECT_EQ(cache->snapshot(), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(artifacts.partialNoteChunks()));
    std::lock_guard guard(linesLock);
    ASSERT_EQ(hookLines.size(), 1u);
    EXPECT_EQ(hookLines[0].rfind("Partial note chunks unreadable, type=", 0), 0u) << hookLines[0];
}

TEST_F(SharedRoutinesTest, TheWorkFileGoesOnlyWhenTheModelWroteTheWholeNote) {
    const auto meeting = captured();
    const auto artifacts = store.createMeeting(meeting);
    store.savePartialNoteChunks(StoredNoteChunks(meeting.id, "writer", {}).toJSON(), artifacts);
    MeetingProcessingResult result;
    result.noteWriter = NoteWriterKind::extractive;
    LocalMeetingProcessor::removeWorkFileIfDone(result, artifacts, store);
    EXPECT_TRUE(std::filesystem::exists(artifacts.partialNoteChunks()));
    result.noteWriter = NoteWriterKind::onDeviceModel;
    result.skippedNoteParts = 1;
    LocalMeetingProcessor::removeWorkFileIfDone(result, artifacts, store);
    EXPECT_TRUE(std::filesystem::exists(artifacts.partialNoteChunks()));
    result.skippedNoteParts = 0;
    LocalMeetingProcessor::removeWorkFileIfDone(result, artifacts, store);
    LocalMeetingProcessor::removeWorkFileIfDone(result, artifacts, store); // already gone: nothing reported
    EXPECT_FALSE(std::filesystem::exists(artifacts.partialNoteChunks()));
    std::lock_guard guard(linesLock);
    EXPECT_TRUE(hookLines.empty());
}

TEST_F(SharedRoutinesTest, ASavedFileThatReadsBackDifferentFailsVerification) {
    const auto meeting = captured();
    const auto artifacts = store.createMeeting(meeting);
    MeetingProcessingResult result;
    result.transcript = TranscriptDocument(meeting.id, {line(0, AudioChannel::microphone, "Hello there.")});
    result.smartSummary = "note";
    result.enhancementPrompt = "prompt";
    store.save(result.transcript, artifacts);
    store.saveText("note", artifacts.smartSummary());
    store.saveText("prompt", artifacts.enhancementPrompt());
    EXPECT_NO_THROW(LocalMeetingProcessor::verifyArtifacts(result, artifacts, store));
    result.transcript.segments[0].text = "Hello here.";
    try {
        LocalMeetingProcessor::verifyArtifacts(result, artifacts, store);
        ADD_FAILURE() << "verified";
    } catch (const LocalMeetingProcessorError& error) {
        EXPECT_STREQ(error.what(), "The saved transcript or AI prompt could not be verified. Raw audio was preserved.");
    }
    std::filesystem::remove(artifacts.smartSummary());
    EXPECT_ANY_THROW(LocalMeetingProcessor::verifyArtifacts(result, artifacts, store));
}

TEST_F(SharedRoutinesTest, AMarkedMicrophoneIsTranscribedFromALevelledCopyThatIsRemovedAfterwards) {
    SteadyLevelRegistry registry;
    auto made = dependencies();
    made.steadyLevel = &registry;
    LocalMeetingProcessor processor(made);

    const auto unreadable = environment.root() / "broken.wav";
    writeFile(unreadable, "RIFF");
    registry.markMoved(unreadable);
    const auto raw = processor.microphoneForTranscription(unreadable);
    EXPECT_EQ(raw.url, unreadable);
    EXPECT_FALSE(raw.directory.has_value());

    const auto meeting = captured();
    const auto artifacts = store.createMeeting(meeting);
    writeToneWave(artifacts.microphoneAudio(), 440, 1);
    writeToneWave(artifacts.systemAudio(), 440, 1);
    registry.markMoved(artifacts.microphoneAudio());
    std::filesystem::path heard;
    auto reading = std::make_shared<ScriptedTranscriber>();
    reading->reads = [&](const std::filesystem::path& audio, AudioChannel channel) {
        if (channel == AudioChannel::microphone) heard = audio;
    };
    auto options = LocalMeetingProcessor::ProcessOptions{};
    options.transcriber = reading;
    try {
        processor.process(meeting, artifacts, store, preferences(), options, context());
    } catch (...) {
        // Nothing was said in the tone: what matters is which file was read.
    }
    EXPECT_NE(heard, artifacts.microphoneAudio());
    EXPECT_EQ(heard.filename(), "mic.wav");
    EXPECT_FALSE(std::filesystem::exists(heard.parent_path()));
    std::lock_guard guard(logLock);
    EXPECT_EQ(logLines, (std::vector<std::string>{"call-detection: levelled copy failed, raw file used",
                                                  "call-detection: levelled copy made for transcription"}));
}

TEST_F(SharedRoutinesTest, AnUnusableWhisperToolFailsTheRunAndTheRecordIsRestored) {
    LocalMeetingProcessor processor(dependencies()); // no on-device recogniser
    const auto meeting = captured();
    const auto artifacts = folderWithAudio(meeting);
    auto whisper = preferences();
    whisper.engine = LocalTranscriptionEngine::whisper;
    try {
        processor.process(meeting, artifacts, store, whisper, {}, context());
        ADD_FAILURE() << "ran without a transcriber";
    } catch (const LocalTranscriptionPreferencesError& error) {
        EXPECT_EQ(error.setting(), "Whisper executable");
    }
    EXPECT_EQ(store.loadMetadata(artifacts), meeting);
}

} // namespace
} // namespace lumivane::testing

namespace lumivane::testing {
namespace {

TEST_F(LocalMeetingProcessorTest, ARewriteThatCannotSaveItsNotePutsTheWriterAndTitleBack) {
    auto made = dependencies();
    made.noteGenerator = writtenNote;
    LocalMeetingProcessor processor(made);
    auto meeting = captured("Meeting · 3");
    meeting.status = MeetingStatus::ready;
    meeting.noteWriter = NoteWriterKind::extractive;
    const auto artifacts = store.createMeeting(meeting);
    store.save(TranscriptDocument(meeting.id, {line(0, AudioChannel::microphone, "We agreed to ship on Friday.")}), artifacts);
    database->upsertMeeting(meeting);
    std::filesystem::create_directory(artifacts.smartSummary()); // the note file cannot be written

    try {
        processor.rewriteNote(meeting, artifacts, store, preferences(), std::nullopt, {}, context());
        ADD_FAILURE() << "saved";
    } catch (const ArtifactStoreError& error) {
        EXPECT_EQ(error.url(), artifacts.smartSummary());
    }

    const auto saved = store.loadMetadata(artifacts);
    EXPECT_EQ(saved.noteWriter, NoteWriterKind::extractive);
    EXPECT_EQ(saved.title, "Meeting · 3");
    EXPECT_TRUE(saved.titleIsGuess) << saved.title; // not put back
    EXPECT_EQ(activity->open(), 0);
}

} // namespace
} // namespace lumivane::testing
