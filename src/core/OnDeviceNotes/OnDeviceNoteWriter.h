#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/Models/RawNote.h"
#include "core/Models/TranscriptDocument.h"
#include "core/OnDeviceNotes/GuidedNotes.h"
#include "core/OnDeviceNotes/LanguageModel.h"
#include "core/OnDeviceNotes/ModelHealth.h"
#include "core/OnDeviceNotes/NoteWorkCache.h"
#include "core/OnDeviceNotes/NumberedSentence.h"
#include "core/OnDeviceNotes/OnDeviceModelFailure.h"
#include "core/OnDeviceNotes/OnDeviceNoteResult.h"
#include "core/OnDeviceNotes/OnDeviceNoteWriterError.h"
#include "core/OnDeviceNotes/StoredNoteChunks.h"
#include "core/Processing/NoteStyle.h"
#include "core/Templates/MeetingTemplate.h"
#include "core/concurrency/RunContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace lumivane {

// One chunk (or part of one) left without notes, and why.
struct SkippedNotePart {
    std::int64_t firstSentenceID = 0;
    std::int64_t lastSentenceID = 0;
    OnDeviceModelFailure failure;

    bool operator==(const SkippedNotePart&) const = default;
};

// Chunk notes written before this write (while recording, or stored), with the sentences as numbered then.
struct PrecomputedNoteChunk {
    std::vector<NumberedSentence> sentences;
    ChunkNotes notes;

    bool operator==(const PrecomputedNoteChunk&) const = default;
};

// The process-wide default note style; `shorter` until the preferences set it.
namespace OnDeviceNoteDefaults {
inline constexpr const char* detailedKey = "enhancement.detailedOnDeviceNotes";
NoteStyle style();
void setStyle(NoteStyle style);
NoteStyle style(bool detailed);
} // namespace OnDeviceNoteDefaults

// Writes a meeting note with the computer's on-device language model: numbered sentences, chunk notes
// that fit the model's window, a cached tree of merges, an overview when the notes lack one, and
// Markdown whose points cite the sentences. Work already paid for (chunks drafted while recording, held
// by a paused run, or in the meeting's work cache) is reused. Injected generators stand in for the model.
class OnDeviceNoteWriter {
public:
    using ChunkGenerator = std::function<ChunkNotes(const std::string& instructions,
                                                    const std::vector<NumberedSentence>& sentences, std::stop_token)>;
    using MergeGenerator = std::function<MergedNotes(const std::string& instructions,
                                                     const std::vector<ChunkNotes>& chunks, std::stop_token)>;
    using OverviewGenerator =
        std::function<OverviewNotes(const std::string& instructions, const MergedNotes& notes, std::stop_token)>;
    using Progress = ModelCallCounter::Progress;

    struct Settings {
        std::optional<std::string> profile;
        std::optional<std::string> noteLanguage;
        std::vector<RawNote> rawNotes;
        std::optional<MeetingTemplate> noteTemplate;
        std::optional<NoteStyle> style;
        ChunkGenerator chunkGenerator;
        MergeGenerator mergeGenerator;
        OverviewGenerator overviewGenerator;
        std::optional<int> contextTokens;
        // The system model; none means the one the application installed.
        std::shared_ptr<LanguageModel> model;
    };

    struct ChunkOutcome {
        std::optional<ChunkNotes> notes;
        std::vector<SkippedNotePart> skipped;
        bool operator==(const ChunkOutcome&) const = default;
    };

    struct Skip {
        bool operator==(const Skip&) const = default;
    };
    struct Write {
        bool operator==(const Write&) const = default;
    };
    // What to do with one chunk: reuse notes, skip it (declined before), or ask the model.
    using ChunkPlan = std::variant<ChunkNotes, Skip, Write>;

    struct Planned {
        std::vector<NumberedSentence> sentences;
        std::vector<std::vector<NumberedSentence>> chunks;
        std::vector<std::vector<RawNote>> typedNotes;
        std::vector<ChunkPlan> plans;
        std::shared_ptr<NoteModelRun> run;
        std::shared_ptr<NoteWorkCache> cache;

        std::vector<std::optional<ChunkNotes>> leaves() const;
    };

    explicit OnDeviceNoteWriter(Settings settings);

    const std::optional<std::string>& profile() const { return profile_; }
    const std::optional<std::string>& noteLanguage() const { return noteLanguage_; }
    const std::vector<RawNote>& rawNotes() const { return rawNotes_; }
    const std::optional<MeetingTemplate>& noteTemplate() const { return noteTemplate_; }
    NoteStyle style() const { return style_; }
    const std::optional<std::string>& detectedLanguage() const { return detectedLanguage_; }
    std::optional<int> contextTokens() const { return contextTokens_; }
    int chunkCharacterBudget() const { return chunkCharacterBudget_; }

    // Whether the installed system model can be used.
    static bool isAvailable();

    // ---- instructions and fingerprints ----
    std::string closingInstructions() const;
    std::string chunkSessionInstructions(bool hasTypedNotes) const;
    std::string mergeInstructions() const;
    std::string writerFingerprint() const;
    std::string mergeFingerprint() const;

    // ---- sentences and chunk sizing ----
    // The system model's window, asked once per process while it is known.
    static std::optional<int> runtimeContextTokens();
    static int chunkCharacters(std::optional<int> contextTokens, const std::string& instructions,
                               const std::string& closing);
    static std::vector<std::vector<NumberedSentence>> chunk(const std::vector<NumberedSentence>& sentences,
                                                            int maxCharacters);

    // ---- chunk notes ----
    static std::string chunkPrompt(const std::vector<NumberedSentence>& sentences, const std::vector<RawNote>& typedNotes);
    // One chunk for the live drafter: halved on overflow, nothing when declined; other failures throw.
    std::optional<ChunkNotes> generateChunkNotes(const std::vector<NumberedSentence>& sentences,
                                                 const std::vector<RawNote>& typedNotes, const RunContext& context) const;
    static std::optional<ChunkNotes> mergeTwo(const std::optional<ChunkNotes>& a, const std::optional<ChunkNotes>& b);
    static void logFailure(const std::string& step, const OnDeviceModelFailure& failure, const std::string& next);

    // ---- merges ----
    static std::string formatChunksForMerge(const std::vector<ChunkNotes>& chunks);
    static std::vector<ChunkNotes> boundedMergeInput(std::vector<ChunkNotes> chunks, int budget);
    // Merges on its own, with no counter and no cache; throws noChunkSucceeded when nothing merges.
    MergedNotes mergeChunks(const std::vector<ChunkNotes>& chunks, const RunContext& context) const;

    // ---- overview and title ----
    std::optional<MeetingNotesTopic> missingOverview(const MergedNotes& notes,
                                                     const std::vector<NumberedSentence>& sentences,
                                                     const RunContext& context) const;
    static std::string overviewHeading(const std::optional<std::string>& language);
    static std::string generateTitle(const std::string& text, const std::optional<std::string>& noteLanguage,
                                     const RunContext& context,
                                     std::shared_ptr<LanguageModel> model = nullptr);

    // ---- composing ----
    OnDeviceNoteResult compose(const MergedNotes& notes, const std::vector<NumberedSentence>& sentences,
                               const std::vector<SkippedNotePart>& skipped, std::optional<std::int64_t> endMilliseconds,
                               const std::optional<MeetingNotesTopic>& overview) const;
    static std::vector<std::pair<std::int64_t, std::int64_t>> skippedRanges(
        const std::vector<SkippedNotePart>& skipped, const std::vector<NumberedSentence>& sentences,
        std::optional<std::int64_t> endMilliseconds);
    static MergedNotes plainJoin(const std::vector<ChunkNotes>& chunks);

    // ---- the write ----
    std::vector<PrecomputedNoteChunk> precomputed(const StoredNoteChunks& stored, const TranscriptDocument& transcript) const;
    OnDeviceNoteResult write(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                             const std::vector<PrecomputedNoteChunk>& precomputed, const Progress& onProgress,
                             const RunContext& context) const;
    static std::string categoryCounts(const std::vector<SkippedNotePart>& skipped);

    // Merges the chunk notes that already exist into the work cache before the write; never throws.
    int mergeAhead(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                   const std::vector<PrecomputedNoteChunk>& precomputed, const std::function<bool()>& shouldStop,
                   const RunContext& context) const;

private:
    using GroupStep = std::function<std::optional<MergedNotes>(const std::vector<ChunkNotes>&)>;

    bool modelAvailable() const;
    std::optional<OnDeviceNoteWriter> withDetectedLanguage(const TranscriptDocument& transcript) const;
    Planned plan(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                 const std::vector<PrecomputedNoteChunk>& precomputed, const RunContext& context) const;

    ChunkNotes runChunk(const std::vector<NumberedSentence>& sentences, const std::vector<RawNote>& typedNotes,
                        const RunContext& context) const;
    ChunkOutcome writeChunk(const std::vector<NumberedSentence>& sentences, const std::vector<RawNote>& typedNotes,
                            ModelCallCounter& calls, ModelHealth& health, bool retried, const RunContext& context) const;
    MergedNotes runMerge(const std::vector<ChunkNotes>& chunks, const RunContext& context) const;
    MergedNotes mergeGroup(const std::vector<ChunkNotes>& group, ModelCallCounter* calls,
                           const std::shared_ptr<NoteWorkCache>& cache, ModelHealth& health,
                           const RunContext& context) const;
    std::optional<MergedNotes> mergeTree(const std::vector<std::optional<ChunkNotes>>& leaves,
                                         const GroupStep& group) const;
    std::int64_t cachedMerges(const std::vector<std::optional<ChunkNotes>>& leaves,
                              const std::shared_ptr<NoteWorkCache>& cache) const;

    static void callFinished(Duration since, const RunContext& context);

    std::optional<std::string> profile_;
    std::optional<std::string> noteLanguage_;
    std::vector<RawNote> rawNotes_;
    std::optional<MeetingTemplate> noteTemplate_;
    NoteStyle style_ = NoteStyle::shorter;
    std::optional<std::string> detectedLanguage_;
    ChunkGenerator chunkGenerator_;
    MergeGenerator mergeGenerator_;
    OverviewGenerator overviewGenerator_;
    std::optional<int> contextTokens_;
    int chunkCharacterBudget_ = 0;
    std::shared_ptr<LanguageModel> model_;
};

} // namespace lumivane
