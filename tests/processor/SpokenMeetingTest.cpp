#include "ProcessorFixture.h"

#include "platform/speech/SystemSpeechRecognitionEngine.h"
#include "support/PulseServer.h"

#include <cstdlib>

namespace lumivane::testing {
namespace {

bool onPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string allText(const TranscriptDocument& transcript) {
    std::string text;
    for (const auto& segment : transcript.segments) text += segment.text + " ";
    return text;
}

// The whole road on this computer: two channel files spoken by espeak-ng go through the processor with
// the real pipeline, the on-device recogniser and the offline extractive writer, into a ready meeting
// whose transcript and note are saved and searchable.
class SpokenMeeting : public ProcessorFixture {
protected:
    void SetUp() override {
        if (!onPath("espeak-ng") || !onPath("sox"))
            GTEST_SKIP() << "espeak-ng and sox are needed to speak the test meeting (scripts/setup installs them)";
        if (!std::filesystem::exists("/usr/share/pocketsphinx/model/en-us"))
            GTEST_SKIP() << "the PocketSphinx English model is not installed (scripts/setup installs it)";
    }

    std::shared_ptr<SpeechRecognitionEngine> recogniser() {
        return std::make_shared<SystemSpeechRecognitionEngine>(SystemSpeechRecognitionEngine::Options{
            "/usr/share/pocketsphinx/model",
            std::string("#JSGF V1.0; grammar digits; public <digits> = ( one | two | three | four | five | six | seven "
                        "| eight | nine )+ ;")});
    }

    MeetingArtifacts spokenFolder(const MeetingMetadata& meeting) {
        const auto artifacts = store.createMeeting(meeting);
        writeSpokenWave(artifacts.microphoneAudio(), "one two three four five");
        writeSpokenWave(artifacts.systemAudio(), "six nine six nine");
        return artifacts;
    }
};

TEST_F(SpokenMeeting, AStoppedMeetingBecomesReadyWithASearchableTranscriptAndNote) {
    auto made = dependencies();
    made.speechEngine = recogniser();
    LocalMeetingProcessor processor(made);
    const auto meeting = captured();
    const auto artifacts = spokenFolder(meeting);

    std::vector<MeetingStatus> seenWhileWriting;
    LocalMeetingProcessor::ProcessOptions options;
    options.onStage = [&](const NoteStageEvent& event) {
        if (event.kind == NoteStageEvent::Kind::writing) seenWhileWriting.push_back(store.loadMetadata(artifacts).status);
    };
    const auto result = processor.process(meeting, artifacts, store, preferences(), options, context());

    EXPECT_EQ(seenWhileWriting, std::vector<MeetingStatus>{MeetingStatus::processing});
    const auto saved = store.loadMetadata(artifacts);
    EXPECT_EQ(saved.status, MeetingStatus::ready);
    EXPECT_EQ(saved.noteWriter, NoteWriterKind::extractive);
    EXPECT_EQ(store.loadTranscript(artifacts), result.transcript);
    EXPECT_EQ(store.loadText(artifacts.smartSummary()), result.smartSummary);
    EXPECT_FALSE(result.smartSummary.empty());
    EXPECT_EQ(store.loadText(artifacts.enhancementPrompt()), result.enhancementPrompt);

    const auto text = allText(result.transcript);
    EXPECT_NE(text.find("nine"), std::string::npos) << text;
    bool found = false;
    for (const auto& hit : database->search("nine", 10)) found = found || hit.meetingID == meeting.id;
    EXPECT_TRUE(found);
    EXPECT_EQ(database->loadEnhancedNotes(meeting.id)->markdown, result.smartSummary);

    // The note was written under the activity; the raw audio went to the Trash as the setting asks.
    EXPECT_EQ(activity->begun(), std::vector<std::string>{"Writing meeting notes"});
    EXPECT_EQ(activity->open(), 0);
    EXPECT_FALSE(std::filesystem::exists(artifacts.microphoneAudio()));
    EXPECT_TRUE(recorder->noteWrittenAt(meeting.id).has_value());
}

TEST_F(SpokenMeeting, AResumedPartIsTranscribedOntoTheTimelineAndTheNoteCoversTheWhole) {
    auto made = dependencies();
    made.speechEngine = recogniser();
    LocalMeetingProcessor processor(made);
    auto meeting = captured();
    meeting.status = MeetingStatus::ready;
    const auto artifacts = store.createMeeting(meeting);
    const TranscriptDocument first(meeting.id, {line(0, AudioChannel::microphone, "one one one"),
                                                line(2000, AudioChannel::system, "two two two"),
                                                line(4000, AudioChannel::system, "a line added after the part")});
    store.save(first, artifacts);
    writeSpokenWave(artifacts.microphoneAudio(2), "three four five");
    writeSpokenWave(artifacts.systemAudio(2), "six nine six nine");
    PendingResumedPart part;
    part.number = 2;
    part.startedAt = Instant::fromSecondsSince1970(1765000200);
    part.endedAt = Instant::fromSecondsSince1970(1765000260);
    part.offsetMilliseconds = 90000;
    part.baseSegmentCount = 2;
    part.totalDurationSeconds = 150;
    meeting.pendingResumedPart = part;
    store.save(meeting, artifacts);

    const auto result = processor.processResumedPart(meeting, std::nullopt, artifacts, store, preferences(), {}, context());

    ASSERT_GT(result.transcript.segments.size(), 2u);
    EXPECT_EQ(result.transcript.segments[0], first.segments[0]);
    EXPECT_EQ(result.transcript.segments[1], first.segments[1]);
    for (std::size_t index = 2; index < result.transcript.segments.size(); ++index)
        EXPECT_GE(result.transcript.segments[index].startMilliseconds, 90000);
    const auto text = allText(result.transcript);
    EXPECT_EQ(text.find("after the part"), std::string::npos);
    EXPECT_NE(text.find("nine"), std::string::npos) << text;
    // The note is written over the whole meeting: its prompt holds lines of the first recording and of the part.
    EXPECT_NE(result.enhancementPrompt.find("two two two"), std::string::npos) << result.enhancementPrompt;
    EXPECT_NE(result.enhancementPrompt.find("nine"), std::string::npos) << result.enhancementPrompt;
    EXPECT_EQ(store.loadText(artifacts.smartSummary()), result.smartSummary);

    const auto saved = store.loadMetadata(artifacts);
    EXPECT_EQ(saved.status, MeetingStatus::ready);
    EXPECT_FALSE(saved.pendingResumedPart.has_value());
    EXPECT_EQ(saved.resumedAt, std::vector<Instant>{part.startedAt});
    EXPECT_EQ(saved.endedAt, part.endedAt);
    EXPECT_EQ(saved.totalDurationSeconds, 150);
    EXPECT_EQ(store.loadTranscript(artifacts), result.transcript);
    // Only the part's own files go to the Trash.
    EXPECT_FALSE(std::filesystem::exists(artifacts.microphoneAudio(2)));
    EXPECT_FALSE(std::filesystem::exists(artifacts.systemAudio(2)));
}

} // namespace
} // namespace lumivane::testing
