#include "ProcessorFixture.h"

#include "core/OnDeviceNotes/StoredNoteChunks.h"

#include <atomic>

namespace lumivane::testing {
namespace {

// Which stored chunk notes reach the resuming writer of a run: the drafts of the recording first, the
// work file of an interrupted run otherwise, and none when no resuming writer would use them.
class StoredChunkNotesTest : public ProcessorFixture {
protected:
    std::shared_ptr<ScriptedTranscriber> transcriber = [] {
        auto made = std::make_shared<ScriptedTranscriber>();
        made->microphone = {line(0, AudioChannel::microphone, "We agreed to ship the quarterly planning report on Friday."),
                            line(9000, AudioChannel::microphone, "I will send the budget numbers to finance tomorrow.")};
        made->system = {line(4000, AudioChannel::system, "The design review moves to next Tuesday afternoon."),
                        line(14000, AudioChannel::system, "Maria owns the customer interviews for the launch.")};
        return made;
    }();

    std::mutex seenLock;
    std::vector<std::string> resumedFrom;  // fingerprints the resuming writer was given
    std::atomic<int> plainCalls{0};
    std::atomic<int> draftLoads{0};

    static OnDeviceNoteResult note(const std::string& text) { return {"## " + text + "\n\n- Ship it", "", 0, std::nullopt}; }

    LocalMeetingProcessor::Dependencies writers(bool resuming) {
        auto made = dependencies();
        made.noteGenerator = [this](const MeetingMetadata&, const TranscriptDocument&, const std::vector<RawNote>&,
                                    const std::optional<std::string>&, const std::optional<std::string>&,
                                    const NoteProgress&, const RunContext&) -> std::optional<OnDeviceNoteResult> {
            ++plainCalls;
            return note("Plain");
        };
        if (resuming)
            made.cachedNoteGenerator = [this](const MeetingMetadata&, const TranscriptDocument&,
                                              const std::vector<RawNote>&, const std::optional<std::string>&,
                                              const std::optional<std::string>&, const StoredNoteChunks& stored,
                                              const NoteProgress&, const RunContext&) -> std::optional<OnDeviceNoteResult> {
                std::lock_guard guard(seenLock);
                resumedFrom.push_back(stored.writerFingerprint);
                return note("Resumed");
            };
        return made;
    }

    DraftsOnce::Load drafts(const Uuid& meetingID) {
        return [this, meetingID]() -> std::optional<StoredNoteChunks> {
            ++draftLoads;
            return StoredNoteChunks(meetingID, "drafted", {});
        };
    }
};

TEST_F(StoredChunkNotesTest, TheResumingWriterGetsTheDraftsOrElseTheWorkFileAndNothingWhenItWouldNotRun) {
    struct Case {
        const char* name;
        bool resuming;
        bool givesDrafts;
        bool workFile;
        const char* mode;
        std::vector<std::string> expectedResumedFrom;
        int expectedPlainCalls;
        int expectedDraftLoads;
    };
    const Case cases[] = {
        {"drafts win over a work file", true, true, true, "onDevice", {"drafted"}, 0, 1},
        {"without drafts the work file is resumed", true, false, true, "onDevice", {"from-file"}, 0, 0},
        {"no drafts and no work file: the plain writer", true, false, false, "onDevice", {}, 1, 0},
        {"no resuming writer: drafts are never fetched", false, true, true, "onDevice", {}, 1, 0},
        {"the writer is not attempted: nothing is fetched", true, true, true, "neither", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resumedFrom.clear();
        plainCalls = 0;
        draftLoads = 0;
        LocalMeetingProcessor processor(writers(c.resuming));
        const auto meeting = captured();
        const auto artifacts = folderWithAudio(meeting);
        if (c.workFile) store.savePartialNoteChunks(StoredNoteChunks(meeting.id, "from-file", {}).toJSON(), artifacts);
        LocalMeetingProcessor::ProcessOptions options;
        options.transcriber = transcriber;
        if (c.givesDrafts) options.drafts = drafts(meeting.id);
        auto snapshot = preferences();
        snapshot.noteWritingModeRaw = c.mode;

        const auto result = processor.process(meeting, artifacts, store, snapshot, options, context());

        EXPECT_EQ(resumedFrom, c.expectedResumedFrom);
        EXPECT_EQ(plainCalls.load(), c.expectedPlainCalls);
        EXPECT_EQ(draftLoads.load(), c.expectedDraftLoads);
        EXPECT_EQ(store.loadMetadata(artifacts).status, MeetingStatus::ready);
        const bool written = !c.expectedResumedFrom.empty() || c.expectedPlainCalls > 0;
        EXPECT_EQ(result.noteWriter, written ? NoteWriterKind::onDeviceModel : NoteWriterKind::extractive);
    }
}

} // namespace
} // namespace lumivane::testing
