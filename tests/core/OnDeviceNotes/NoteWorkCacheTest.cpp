#include "OnDeviceNotesFixtures.h"

#include "core/base/AtomicFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumivane {
namespace {

using testing::notesFor;
using testing::sentence;
using Chunks = StoredNoteChunks;

const std::string fingerprint(64, 'a');
const std::vector<NumberedSentence> chunkA = {sentence(1, "One."), sentence(2, "Two.")};
const std::vector<NumberedSentence> chunkB = {sentence(3, "Three.")};

MeetingNotes notes(const std::string& title) { return notesFor(chunkA, title).plain(); }

TEST(NoteWorkCache, AdoptsAFileFirstAndKeepsItsOwnItemsAfter) {
    const auto meetingID = Uuid::random();
    NoteWorkCache cache(meetingID, std::nullopt);
    Chunks file(meetingID, fingerprint, {Chunks::Entry(0, chunkA, notes("entry"))});
    file.written = std::vector<Chunks::WrittenChunk>{Chunks::WrittenChunk(fingerprint, chunkA, {}, notes("file"))};

    cache.adopt(file);
    EXPECT_EQ(cache.snapshot(), file);

    cache.keepChunk(fingerprint, chunkB, {}, notes("own"));
    cache.keepChunk(fingerprint, chunkA, {}, notes("file")); // equal to the file's item
    cache.adopt(file);
    const auto record = *cache.snapshot();
    EXPECT_EQ(record.entries, file.entries);
    ASSERT_EQ(record.written->size(), 2u);
    EXPECT_EQ((*record.written)[0].notes, notes("file"));
    EXPECT_EQ((*record.written)[1].notes, notes("own"));
    EXPECT_FALSE(record.merges.has_value());
    cache.adopt(file);
    EXPECT_EQ(cache.snapshot(), record);

    cache.adopt(Chunks(Uuid::random(), fingerprint, {})); // another meeting's record is ignored
    EXPECT_EQ(cache.snapshot(), record);
    EXPECT_EQ(cache.saveCount(), 0);
}

TEST(NoteWorkCache, LooksChunksUpAndReplacesThemByKeySavingEachChange) {
    const auto meetingID = Uuid::random();
    std::vector<Chunks> saved;
    NoteWorkCache cache(meetingID, std::nullopt, [&](const Chunks& record) { saved.push_back(record); });
    EXPECT_FALSE(cache.chunk(fingerprint, chunkA, {}).has_value());

    cache.keepChunk(fingerprint, chunkA, {}, std::nullopt);
    EXPECT_EQ(cache.chunk(fingerprint, chunkA, {}), NoteWorkCache::CachedChunk{NoteWorkCache::Declined{}});
    cache.keepChunk(fingerprint, chunkA, {}, notes("second"));
    EXPECT_EQ(cache.chunk(fingerprint, chunkA, {}), NoteWorkCache::CachedChunk{notes("second")});
    EXPECT_FALSE(cache.chunk(fingerprint, chunkA, {{1, "typed", true}}).has_value());
    EXPECT_EQ(cache.snapshot()->written->size(), 1u);
    EXPECT_EQ(cache.saveCount(), 2);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.back(), *cache.snapshot());
}

TEST(NoteWorkCache, AMergeStartsARecordUnderTheMergeFingerprint) {
    const auto meetingID = Uuid::random();
    NoteWorkCache cache(meetingID, std::nullopt);
    const std::string mergeFingerprint(64, 'm');
    cache.keepMerge(mergeFingerprint, {notes("a"), notes("b")}, notes("merged"));
    const auto record = *cache.snapshot();
    EXPECT_EQ(record.writerFingerprint, mergeFingerprint);
    EXPECT_TRUE(record.entries.empty());
    EXPECT_FALSE(record.written.has_value());
    EXPECT_EQ(cache.merge(mergeFingerprint, {notes("a"), notes("b")}), notes("merged"));
    EXPECT_FALSE(cache.merge(mergeFingerprint, {notes("b"), notes("a")}).has_value());
    EXPECT_FALSE(cache.merge(fingerprint, {notes("a"), notes("b")}).has_value());
}

TEST(NoteWorkCache, AFailedSaveIsLoggedAndTheChangeKept) {
    testing::DiagnosticsCapture diagnostics;
    NoteWorkCache cache(Uuid::random(), std::nullopt, [](const Chunks&) { throw FileError("disk full", 28); });
    cache.keepChunk(fingerprint, chunkA, {}, notes("kept"));
    EXPECT_EQ(cache.saveCount(), 0);
    EXPECT_TRUE(cache.chunk(fingerprint, chunkA, {}).has_value());
    EXPECT_EQ(diagnostics.lines(), std::vector<std::string>{"Note work cache not saved, type=lumivane::FileError"});
}

TEST(NoteWorkCache, IsFoundOnlyForItsOwnMeeting) {
    FakeClock clock;
    const auto meetingID = Uuid::random();
    auto cache = std::make_shared<NoteWorkCache>(meetingID, std::nullopt);
    const auto context = NoteWorkCache::binding(RunContext(clock), cache);
    EXPECT_EQ(NoteWorkCache::current(context, meetingID), cache);
    EXPECT_EQ(NoteWorkCache::current(context, Uuid::random()), nullptr);
    EXPECT_EQ(NoteWorkCache::current(RunContext(clock), meetingID), nullptr);
}

TEST(NoteModelRun, HoldsChunksPausesAndForwardsSaneDurations) {
    bool pause = false;
    std::vector<double> durations;
    NoteModelRun run(Uuid::random(), {}, [&] { return pause; }, [&](double seconds) { durations.push_back(seconds); });
    run.checkpoint();
    EXPECT_FALSE(run.paused());
    pause = true;
    EXPECT_TRUE(run.wouldPause());
    EXPECT_FALSE(run.paused());
    EXPECT_THROW(run.checkpoint(), CancellationError);
    pause = false;
    EXPECT_TRUE(run.paused());

    run.keep({fingerprint, chunkA, {{1, "t", true}}, notes("first")});
    run.keep({fingerprint, chunkA, {{1, "t", true}}, notes("second")});
    run.keep({fingerprint, chunkA, {{1, "t", false}}, std::nullopt});
    const auto held = run.held();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].notes, notes("second"));

    for (const double seconds : std::vector<double>{-1.0, INFINITY, NAN, 0.0, 2.5}) run.finishedCall(seconds);
    EXPECT_EQ(durations, (std::vector<double>{0.0, 2.5}));
}

TEST(NoteMergePlan, CountsTheMergesOfATree) {
    const std::vector<std::pair<std::int64_t, std::int64_t>> table = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {8, 7}};
    for (const auto& [n, calls] : table) EXPECT_EQ(NoteMergePlan::expectedCalls(n), calls) << n;
}

} // namespace
} // namespace lumivane
