#include "core/OnDeviceNotes/NoteWorkCache.h"
#include "core/Processing/MeetingProcessingPipeline.h"
#include "core/concurrency/SystemClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

// Finds two voices once `release` lets it (or after the time-out).
struct GatedDiarizer final : SpeakerDiarizer {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> found;
    std::shared_future<void> foundFuture = found.get_future().share();
    std::vector<DiarizedTurn> diarize(const std::filesystem::path&, const RunContext&) override {
        released.wait_for(10s);
        found.set_value();
        return {{1000, 2500, 4}, {3000, 4000, 8}};
    }
};

StoredNoteChunks drafted(const Uuid& meetingID, const std::string& fingerprint) {
    StoredNoteChunks chunks;
    chunks.meetingID = meetingID;
    chunks.writerFingerprint = fingerprint;
    return chunks;
}

struct SavedChunkNotes : ::testing::Test {
    SavedChunkNotes() {
        audio = environment.root() / "system.wav";
        testing::writeFile(audio, "RIFF");
        meeting.id = Uuid::random();
        meeting.title = "Vendor call";
        transcript = TranscriptDocument(
            meeting.id, {TranscriptSegment::make(1000, 2500, AudioChannel::system, std::nullopt, "The vendor ships in May."),
                         TranscriptSegment::make(3000, 4000, AudioChannel::system, std::nullopt, "Pricing stays.")});
        pipeline.speakerLabeler = MeetingSpeakerLabeler(MeetingCaptureMode::conversation, {}, diarizer, audio, 0, 0);
        pipeline.noteGenerator = [this](const MeetingMetadata&, const TranscriptDocument&, const std::vector<RawNote>&,
                                        const std::optional<std::string>&, const std::optional<std::string>&,
                                        const NoteProgress&, const RunContext& run) {
            writerCaches.push_back(NoteWorkCache::current(run, meeting.id));
            writers.push_back("plain");
            return std::optional(OnDeviceNoteResult{"## Plain\n- Written", "", 0, std::nullopt});
        };
        pipeline.cachedNoteGenerator = [this](const MeetingMetadata&, const TranscriptDocument&,
                                              const std::vector<RawNote>&, const std::optional<std::string>&,
                                              const std::optional<std::string>&, const StoredNoteChunks& stored,
                                              const NoteProgress&, const RunContext& run) {
            writerCaches.push_back(NoteWorkCache::current(run, meeting.id));
            writers.push_back("cached " + stored.writerFingerprint);
            return std::optional(OnDeviceNoteResult{"## Resumed\n- Written", "", 0, std::nullopt});
        };
        pipeline.mergeAhead = [this](const MeetingMetadata&, const TranscriptDocument& unnamed,
                                     const std::vector<RawNote>& typed, const std::optional<std::string>&,
                                     const std::optional<std::string>&, const std::optional<StoredNoteChunks>& stored,
                                     const std::function<bool()>& shouldStop, const RunContext& run) {
            std::lock_guard lock(mutex);
            mergeCaches.push_back(NoteWorkCache::current(run, meeting.id));
            mergedFrom = unnamed;
            mergeTyped = typed;
            mergeDrafts = stored ? stored->writerFingerprint : "none";
            stopBeforeNaming = shouldStop();
            diarizer->release.set_value();
        };
    }

    MeetingProcessingResult run(bool attemptWriter, const DraftsOnce::Load& drafts) {
        const std::vector<RawNote> rawNotes = {{0, "typed idea", false}};
        return pipeline.processWithExistingTranscript(meeting, transcript, rawNotes, std::nullopt, std::nullopt, {},
                                                      attemptWriter, false, false, {}, RunContext(SystemClock::shared()),
                                                      std::nullopt, drafts);
    }

    testing::TestEnvironment environment;
    std::filesystem::path audio;
    std::shared_ptr<GatedDiarizer> diarizer = std::make_shared<GatedDiarizer>();
    MeetingMetadata meeting;
    TranscriptDocument transcript;
    MeetingProcessingPipeline pipeline;
    std::mutex mutex;
    std::vector<std::shared_ptr<NoteWorkCache>> writerCaches;
    std::vector<std::shared_ptr<NoteWorkCache>> mergeCaches;
    std::vector<std::string> writers;
    std::optional<TranscriptDocument> mergedFrom;
    std::vector<RawNote> mergeTyped;
    std::string mergeDrafts;
    bool stopBeforeNaming = true;
};

TEST_F(SavedChunkNotes, DraftsAreMergedAheadWhileNamingAndResumedByTheCachedWriterInOneWorkCache)
{
    std::atomic<int> loads{0};
    const auto result = run(true, [&] {
        ++loads;
        return std::optional(drafted(meeting.id, "drafted"));
    });
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(mergeDrafts, "drafted");
    EXPECT_FALSE(stopBeforeNaming);
    ASSERT_TRUE(mergedFrom.has_value());
    EXPECT_EQ(*mergedFrom, transcript);  // merged from the transcript before naming
    ASSERT_EQ(mergeTyped.size(), 1u);
    EXPECT_EQ(writers, std::vector<std::string>{"cached drafted"});
    EXPECT_EQ(result.smartSummary, "## Resumed\n- Written");
    EXPECT_EQ(result.transcript.segments[0].speaker, "Speaker 1");
    ASSERT_EQ(mergeCaches.size(), 1u);
    ASSERT_EQ(writerCaches.size(), 1u);
    ASSERT_NE(writerCaches[0], nullptr);
    EXPECT_EQ(mergeCaches[0], writerCaches[0]);
    // The shared cache adopted the drafts.
    EXPECT_EQ(writerCaches[0]->snapshot().value_or(StoredNoteChunks()).writerFingerprint, "drafted");
}

TEST_F(SavedChunkNotes, WithoutTheWriterAttemptNothingIsLoadedOrMerged)
{
    std::atomic<int> loads{0};
    diarizer->release.set_value();
    const auto result = run(false, [&] {
        ++loads;
        return std::optional(drafted(meeting.id, "drafted"));
    });
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(mergedFrom.has_value());
    EXPECT_TRUE(writers.empty());
    EXPECT_EQ(result.noteWriter, NoteWriterKind::extractive);
}

TEST_F(SavedChunkNotes, NoDraftsOrNoCachedWriterMeansThePlainWriter)
{
    run(true, [] { return std::optional<StoredNoteChunks>(); });
    EXPECT_EQ(mergeDrafts, "none");
    EXPECT_EQ(writers, std::vector<std::string>{"plain"});

    writers.clear();
    pipeline.cachedNoteGenerator = nullptr;
    pipeline.mergeAhead = nullptr;
    diarizer = std::make_shared<GatedDiarizer>();
    diarizer->release.set_value();
    pipeline.speakerLabeler = MeetingSpeakerLabeler(MeetingCaptureMode::conversation, {}, diarizer, audio, 0, 0);
    run(true, [this] { return std::optional(drafted(meeting.id, "drafted")); });
    EXPECT_EQ(writers, std::vector<std::string>{"plain"});
}

TEST_F(SavedChunkNotes, NamingThatEndsBeforeTheDraftsLoadSkipsTheMerge)
{
    diarizer->release.set_value();
    std::atomic<bool> first{true};
    // The first load (the merging task's) is held until the voices are found and the naming has had
    // time to end; the writer's own load comes after the naming step has joined the merging task.
    const auto found = diarizer->foundFuture;
    run(true, [&] {
        if (first.exchange(false)) {
            found.wait_for(10s);
            std::this_thread::sleep_for(200ms);
        }
        return std::optional(drafted(meeting.id, "drafted"));
    });
    EXPECT_FALSE(mergedFrom.has_value());
    EXPECT_EQ(writers, std::vector<std::string>{"cached drafted"});
}

TEST(DraftsOnceTest, LoadsOnceForAllCallersAndNeverWhenUnasked)
{
    const auto meetingID = Uuid::random();
    std::atomic<int> loads{0};
    {
        DraftsOnce unasked([&] {
            ++loads;
            return std::optional<StoredNoteChunks>();
        }, meetingID);
    }
    EXPECT_EQ(loads, 0);

    DraftsOnce drafts([&] {
        ++loads;
        std::this_thread::sleep_for(50ms);
        return std::optional(drafted(meetingID, "saved"));
    }, meetingID);
    const RunContext plain(SystemClock::shared());
    auto cache = std::make_shared<NoteWorkCache>(meetingID, std::nullopt);
    const auto bound = NoteWorkCache::binding(plain, cache);
    auto other = std::async(std::launch::async, [&] { return drafts.value(plain); });
    const auto mine = drafts.value(bound);
    EXPECT_EQ(other.get(), mine);
    EXPECT_EQ(loads, 1);
    ASSERT_TRUE(mine.has_value());
    EXPECT_EQ(cache->snapshot().value_or(StoredNoteChunks()).writerFingerprint, "saved");
}

} // namespace
} // namespace lumivane
