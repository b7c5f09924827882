#include "OnDeviceNotesFixtures.h"

#include "core/Library/ArtifactStore.h"
#include "core/OnDeviceNotes/OnDeviceModelTimeout.h"
#include "core/OnDeviceNotes/TranscriptSentenceSplitter.h"
#include "core/concurrency/FakeClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>

#include <condition_variable>

namespace lumivane {
namespace {

using namespace std::chrono_literals;
using testing::notesFor;
using W = OnDeviceNoteWriter;
using Reports = std::vector<std::pair<std::int64_t, std::int64_t>>;
using IDs = std::vector<std::int64_t>;

// One segment per sentence; 900 characters each, so two sentences fill one chunk of the 2000-character budget.
TranscriptDocument transcriptOf(const Uuid& meetingID, int sentences) {
    TranscriptDocument transcript;
    transcript.meetingID = meetingID;
    for (int i = 0; i < sentences; ++i) {
        auto text = "Sentence " + std::to_string(i + 1) + " " + std::string(880, 'w') + ".";
        transcript.segments.push_back({i * 10'000, i * 10'000 + 9'000, AudioChannel::microphone, "Me", text});
    }
    return transcript;
}

IDs idsOf(const std::vector<NumberedSentence>& sentences) {
    IDs ids;
    for (const auto& s : sentences) ids.push_back(s.id);
    return ids;
}

// Generators that answer from a script and record every call.
struct Script {
    std::mutex mutex;
    std::vector<IDs> chunkCalls;
    int mergeCalls = 0;
    std::function<void(const IDs&)> onChunk; // may throw to fail the call

    W::Settings settings() {
        W::Settings settings;
        settings.style = NoteStyle::standard;
        settings.noteLanguage = "English";
        settings.contextTokens = 1; // the smallest budget: 2000 characters
        settings.chunkGenerator = [this](const std::string&, const std::vector<NumberedSentence>& sentences,
                                         std::stop_token) {
            {
                std::lock_guard lock(mutex);
                chunkCalls.push_back(idsOf(sentences));
            }
            if (onChunk) onChunk(idsOf(sentences));
            return notesFor(sentences, "Topic " + std::to_string(sentences.front().id));
        };
        settings.mergeGenerator = [this](const std::string&, const std::vector<ChunkNotes>& chunks, std::stop_token) {
            std::lock_guard lock(mutex);
            ++mergeCalls;
            return W::plainJoin(chunks);
        };
        return settings;
    }
};

[[noreturn]] void timeOut() { throw OnDeviceNoteWriterError(OnDeviceNoteWriterError::Case::modelNotResponding); }

class WriteFlow : public ::testing::Test {
protected:
    testing::TestEnvironment env;
    testing::DiagnosticsCapture diagnostics;
    FakeClock clock;
    RunContext context{clock};
    ArtifactStore store{env.libraryRoot() / "meetings"};
    MeetingMetadata meeting{Uuid::random(), "Weekly", Instant::fromSecondsSince1970(1741941005), std::nullopt,
                            MeetingStatus::ready, "general", MeetingCaptureMode::conversation};
    Script script;
    Reports reports;

    W::Progress progress() {
        return [this](std::int64_t step, std::int64_t total) { reports.emplace_back(step, total); };
    }

    // A work cache that saves to the meeting's "note-chunks.partial.json", loaded from it when it is there.
    std::shared_ptr<NoteWorkCache> fileCache(const MeetingArtifacts& artifacts) {
        std::optional<StoredNoteChunks> stored;
        if (std::filesystem::exists(artifacts.partialNoteChunks()))
            stored = StoredNoteChunks::fromJSON(store.loadPartialNoteChunks(artifacts));
        return std::make_shared<NoteWorkCache>(meeting.id, stored, [this, artifacts](const StoredNoteChunks& record) {
            store.savePartialNoteChunks(record.toJSON(), artifacts);
        });
    }
};

TEST_F(WriteFlow, OneChunkWithoutACacheCountsOneChunkCallAndOneMerge) {
    const W writer(script.settings());
    const auto result = writer.write(meeting, transcriptOf(meeting.id, 1), {}, progress(), context);
    EXPECT_EQ(reports, (Reports{{1, 2}, {2, 2}}));
    EXPECT_EQ(result.title, "Hint 1");
    EXPECT_EQ(result.skippedParts, 0);
    EXPECT_FALSE(result.footer.has_value());
    EXPECT_NE(result.markdown.find("Point 1"), std::string::npos);
    EXPECT_TRUE(diagnostics.contains("On-device writer reused=0 regenerated=1 windowTokens=1 chunkCharacters=2000"));
    EXPECT_TRUE(diagnostics.contains("On-device writer done parts=1 skipped=0 "));
}

TEST_F(WriteFlow, AChunkThatTimesOutIsHalvedAndItsHalvesWritten) {
    script.onChunk = [](const IDs& ids) {
        if (ids.size() > 1) timeOut();
    };
    const W writer(script.settings());
    const auto result = writer.write(meeting, transcriptOf(meeting.id, 2), {}, progress(), context);
    EXPECT_EQ(script.chunkCalls, (std::vector<IDs>{{1, 2}, {1}, {2}}));
    EXPECT_EQ(reports, (Reports{{1, 2}, {2, 3}, {3, 4}, {4, 4}}));
    EXPECT_EQ(result.skippedParts, 0);
    EXPECT_TRUE(diagnostics.contains("On-device chunk call failed category=timeout next=split"));
}

TEST_F(WriteFlow, ATimeOutInAHalfStopsTheModelAndSkipsTheRest) {
    script.onChunk = [](const IDs&) { timeOut(); };
    const W writer(script.settings());
    try {
        writer.write(meeting, transcriptOf(meeting.id, 6), {}, progress(), context);
        FAIL() << "expected the time-out";
    } catch (const OnDeviceNoteWriterError& error) {
        EXPECT_EQ(error.errorCase(), OnDeviceNoteWriterError::Case::modelNotResponding);
    }
    // The first chunk splits, its first half times out again and stops the model; nothing else is asked.
    EXPECT_EQ(script.chunkCalls, (std::vector<IDs>{{1, 2}, {1}}));
    EXPECT_TRUE(diagnostics.contains("On-device chunk call failed category=timeout next=stop"));
    EXPECT_TRUE(diagnostics.contains("On-device writer: no part written, parts=3 skipped=4 timeout:4"));
}

TEST_F(WriteFlow, ThreeSingleSentenceChunksThatTimeOutAreAllSkipped) {
    script.onChunk = [](const IDs&) { timeOut(); };
    auto settings = script.settings();
    settings.contextTokens.reset();
    const W writer(settings); // fixed budget: each 3500-character sentence is a chunk of its own
    TranscriptDocument transcript;
    transcript.meetingID = meeting.id;
    for (int i = 0; i < 3; ++i)
        transcript.segments.push_back({i * 1000, i * 1000 + 900, AudioChannel::system, "Them", std::string(3500, 'q')});
    EXPECT_THROW(writer.write(meeting, transcript, {}, progress(), context), OnDeviceNoteWriterError);
    EXPECT_EQ(script.chunkCalls, (std::vector<IDs>{{1}, {1}}));
    EXPECT_TRUE(diagnostics.contains("On-device chunk call failed category=timeout next=again"));
    EXPECT_TRUE(diagnostics.contains("On-device writer: no part written, parts=3 skipped=3 timeout:3"));
}

TEST_F(WriteFlow, AGuardrailRefusalIsSkippedRememberedAndNotAskedAgain) {
    script.onChunk = [](const IDs& ids) {
        if (ids.front() == 1) throw LanguageModelError(LanguageModelError::Case::guardrailViolation);
    };
    const W writer(script.settings());
    auto cache = std::make_shared<NoteWorkCache>(meeting.id, std::nullopt);
    const auto bound = NoteWorkCache::binding(context, cache);
    const auto transcript = transcriptOf(meeting.id, 4);

    const auto first = writer.write(meeting, transcript, {}, progress(), bound);
    EXPECT_EQ(first.skippedParts, 1);
    EXPECT_NE(first.markdown.find("## Not summarized\n\n- 00:00:00 to 00:00:20 could not be summarized. It is all in "
                                  "the transcript. `00:00:00`"),
              std::string::npos);
    EXPECT_TRUE(diagnostics.contains("On-device chunk call failed category=guardrail next=skip"));

    script.chunkCalls.clear();
    const int mergesBefore = script.mergeCalls;
    const auto second = writer.write(meeting, transcript, {}, progress(), bound);
    EXPECT_TRUE(script.chunkCalls.empty());            // the declined chunk is skipped, the other reused
    EXPECT_EQ(script.mergeCalls, mergesBefore);         // and the merge comes from the cache
    EXPECT_EQ(second, first);
}

TEST_F(WriteFlow, APausedRunLeavesTheChunkFileAndTheNextRunResumesFromIt) {
    const auto artifacts = store.createMeeting(meeting);
    const auto transcript = transcriptOf(meeting.id, 6);
    const W writer(script.settings());

    bool pause = false;
    script.onChunk = [&](const IDs&) { pause = true; }; // the application asks to pause after the first call
    auto run = std::make_shared<NoteModelRun>(meeting.id, std::vector<NoteModelHeldChunk>{}, [&] { return pause; },
                                              nullptr);
    auto paused = NoteModelRun::binding(NoteWorkCache::binding(context, fileCache(artifacts)), run);
    EXPECT_THROW(writer.write(meeting, transcript, {}, progress(), paused), CancellationError);
    EXPECT_TRUE(run->paused());
    EXPECT_EQ(run->held().size(), 1u);
    const auto stored = StoredNoteChunks::fromJSON(store.loadPartialNoteChunks(artifacts));
    ASSERT_TRUE(stored.written.has_value());
    ASSERT_EQ(stored.written->size(), 1u);
    EXPECT_EQ(stored.written->front().sentenceIDs, (IDs{1, 2}));

    // After a quit: a new run, the cache read back from the file.
    script.chunkCalls.clear();
    script.onChunk = nullptr;
    auto cache = fileCache(artifacts);
    const auto resumed = NoteWorkCache::binding(context, cache);
    const auto result = writer.write(meeting, transcript, {}, progress(), resumed);
    EXPECT_EQ(script.chunkCalls, (std::vector<IDs>{{3, 4}, {5, 6}}));
    EXPECT_EQ(result.skippedParts, 0);
    const auto after = StoredNoteChunks::fromJSON(store.loadPartialNoteChunks(artifacts));
    ASSERT_EQ(after.written->size(), 3u);
    EXPECT_EQ(after.written->front(), stored.written->front()); // the resumed chunk was not written again
    EXPECT_TRUE(diagnostics.contains("On-device writer reused=1 regenerated=2 windowTokens=1 chunkCharacters=2000"));

    // Everything is cached now: a third write asks the model nothing and reports nothing.
    script.chunkCalls.clear();
    const int merges = script.mergeCalls;
    reports.clear();
    EXPECT_EQ(writer.write(meeting, transcript, {}, progress(), NoteWorkCache::binding(context, fileCache(artifacts))),
              result);
    EXPECT_TRUE(script.chunkCalls.empty());
    EXPECT_EQ(script.mergeCalls, merges);
    EXPECT_TRUE(reports.empty());
}

TEST_F(WriteFlow, ChunksDraftedWhileRecordingAreReusedThroughTheirStoredEntries) {
    const W writer(script.settings());
    const auto transcript = transcriptOf(meeting.id, 4);
    const auto chunks = W::chunk(TranscriptSentenceSplitter::split(transcript.segments), writer.chunkCharacterBudget());
    ASSERT_EQ(chunks.size(), 2u);
    StoredNoteChunks drafts(meeting.id, writer.writerFingerprint(),
                            {StoredNoteChunks::Entry(1, chunks[1], notesFor(chunks[1], "Drafted").plain()),
                             StoredNoteChunks::Entry(2, chunks[1], notesFor(chunks[1]).plain())});
    const auto precomputed = writer.precomputed(drafts, transcript);
    ASSERT_EQ(precomputed.size(), 1u); // the entry past the last chunk is left out
    StoredNoteChunks other = drafts;
    other.writerFingerprint = std::string(64, '0');
    EXPECT_TRUE(writer.precomputed(other, transcript).empty());

    const auto result = writer.write(meeting, transcript, precomputed, progress(), context);
    EXPECT_EQ(script.chunkCalls, (std::vector<IDs>{{1, 2}}));
    EXPECT_NE(result.markdown.find("Drafted"), std::string::npos);
}

TEST_F(WriteFlow, NothingToWriteFromOrNoModelIsAnError) {
    const W writer(script.settings());
    TranscriptDocument silent;
    silent.meetingID = meeting.id;
    silent.segments = {{0, 1000, AudioChannel::system, "Them", "[BLANK_AUDIO]"}};
    try {
        writer.write(meeting, silent, {}, progress(), context);
        FAIL();
    } catch (const OnDeviceNoteWriterError& error) {
        EXPECT_EQ(error.errorCase(), OnDeviceNoteWriterError::Case::emptyTranscript);
    }
    auto settings = script.settings();
    settings.mergeGenerator = nullptr;
    try {
        W(settings).write(meeting, transcriptOf(meeting.id, 1), {}, progress(), context);
        FAIL();
    } catch (const OnDeviceNoteWriterError& error) {
        EXPECT_EQ(error.errorCase(), OnDeviceNoteWriterError::Case::unavailable);
    }
}

TEST_F(WriteFlow, MergeAheadStoresMergesTheLaterWriteFindsUnderTheFullBudgetKey) {
    auto settings = script.settings();
    int mergeCalls = 0;
    settings.mergeGenerator = [&](const std::string&, const std::vector<ChunkNotes>& chunks, std::stop_token) {
        if (++mergeCalls == 1) throw LanguageModelError(LanguageModelError::Case::contextSizeExceeded);
        return W::plainJoin(chunks);
    };
    const W writer(settings);
    const auto transcript = transcriptOf(meeting.id, 8);
    std::vector<PrecomputedNoteChunk> drafted;
    for (const auto& chunk : W::chunk(TranscriptSentenceSplitter::split(transcript.segments), writer.chunkCharacterBudget()))
        drafted.push_back({chunk, notesFor(chunk)});
    ASSERT_EQ(drafted.size(), 4u);

    EXPECT_EQ(writer.mergeAhead(meeting, transcript, drafted, [] { return false; }, context), 0); // no work cache
    auto cache = std::make_shared<NoteWorkCache>(meeting.id, std::nullopt);
    const auto bound = NoteWorkCache::binding(context, cache);
    EXPECT_EQ(writer.mergeAhead(meeting, transcript, drafted, [] { return true; }, bound), 0);
    EXPECT_EQ(mergeCalls, 0);

    EXPECT_EQ(writer.mergeAhead(meeting, transcript, drafted, [] { return false; }, bound), 1);
    EXPECT_EQ(mergeCalls, 2);
    EXPECT_TRUE(diagnostics.contains("On-device merge-ahead call failed category=context-overflow next=smaller"));
    EXPECT_EQ(writer.mergeAhead(meeting, transcript, drafted, [] { return false; }, bound), 0); // all cached now

    writer.write(meeting, transcript, drafted, progress(), bound);
    EXPECT_EQ(mergeCalls, 2);
    EXPECT_TRUE(script.chunkCalls.empty());
    EXPECT_TRUE(reports.empty());
}

// ---- the model seam, with a streamed reply that hangs ----

// Calls of the scripted model now hanging until they are stopped.
std::atomic<int> hangingCalls{0};

void waitForStop(std::stop_token stop) {
    ++hangingCalls;
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, stop, [] { return false; });
    --hangingCalls;
    throw CancellationError();
}

// Answers chunk calls for one sentence, hangs on longer ones, merges plainly and adds an overview.
class ScriptedModel final : public LanguageModel {
public:
    bool isAvailable() const override { return true; }
    int contextSize() const override { return 1; }
    GeneratedContent respond(const LanguageModelRequest& request, std::stop_token) override {
        EXPECT_EQ(request.schema->at("title"), "OverviewNotes");
        return OverviewNotes{"Summary", {{"  What it was ", {2, 99, 1, 2}, {}}, {"", {1}, {}}}}.generatedContent();
    }
    GeneratedContent streamResponse(const LanguageModelRequest& request,
                                    const std::function<void(const GeneratedContent&)>& snapshot,
                                    std::stop_token stop) override {
        const auto lines = std::count(request.prompt.begin(), request.prompt.end(), '\n') + 1;
        if (request.schema->at("title") == "ChunkNotes") {
            if (lines > 1) waitForStop(stop);
            snapshot({nlohmann::json::parse(R"({"topics":[]})"), std::string("g1")});
            const auto id = std::stoll(request.prompt.substr(0, request.prompt.find('.')));
            return notesFor({testing::sentence(id, "s")}, "Topic " + std::to_string(id)).generatedContent();
        }
        snapshot({nlohmann::json::object(), std::nullopt});
        return MergedNotes{"Merged title", {{"Plan", {{"Merged point", {1, 2}, {}}}}}, {}, {}, {}}.generatedContent();
    }
};

TEST_F(WriteFlow, TheSystemModelIsCalledThroughTheSeamUnderItsTimeOuts) {
    auto settings = script.settings();
    settings.chunkGenerator = nullptr;
    settings.mergeGenerator = nullptr;
    settings.contextTokens.reset();
    settings.model = std::make_shared<ScriptedModel>();
    const W writer(settings);
    EXPECT_EQ(writer.chunkCharacterBudget(), 2000);
    // Time moves on only while a call hangs, so a call that answers is never timed out, however slowly
    // a busy machine starts its thread.
    const auto paced = context.with(ModelCallPacing{[this](std::stop_token stop) {
        if (hangingCalls > 0) clock.advance(10s);
        if (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
    }});
    const auto start = clock.uptime();
    const auto result = writer.write(meeting, transcriptOf(meeting.id, 2), {}, progress(), paced);
    EXPECT_GE(clock.uptime() - start, 180s); // the two-sentence chunk waited out its first-output limit
    EXPECT_TRUE(diagnostics.contains("On-device chunk call failed category=timeout next=split"));
    EXPECT_EQ(result.title, "Merged title");
    EXPECT_EQ(result.skippedParts, 0);
    EXPECT_NE(result.markdown.find("Merged point"), std::string::npos);
    EXPECT_NE(result.markdown.find("What it was"), std::string::npos);
}

TEST(OverviewHeading, FallsBackByLanguage) {
    EXPECT_EQ(W::overviewHeading(std::nullopt), "Overview");
    EXPECT_EQ(W::overviewHeading(std::string(" German ")), "Überblick");
    EXPECT_EQ(W::overviewHeading(std::string("Español")), "Resumen");
    EXPECT_EQ(W::overviewHeading(std::string("français")), "Aperçu");
    EXPECT_EQ(W::overviewHeading(std::string("Dutch")), "Overview");
}

} // namespace
} // namespace lumivane
