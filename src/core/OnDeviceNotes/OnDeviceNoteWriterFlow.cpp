#include "core/Library/MeetingLanguage.h"
#include "core/OnDeviceNotes/OnDeviceNoteWriter.h"
#include "core/OnDeviceNotes/TranscriptSentenceSplitter.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/base/TypeName.h"

#include <algorithm>
#include <map>

namespace lumivane {

namespace {

using Kind = OnDeviceModelFailure::Kind;

bool sameSentences(const std::vector<NumberedSentence>& a, const std::vector<NumberedSentence>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const NumberedSentence& x, const NumberedSentence& y) {
        return x.id == y.id && x.text == y.text;
    });
}

std::vector<std::int64_t> idsOf(const std::vector<NumberedSentence>& sentences) {
    std::vector<std::int64_t> ids;
    for (const auto& sentence : sentences) ids.push_back(sentence.id);
    return ids;
}

std::vector<std::string> textsOf(const std::vector<NumberedSentence>& sentences) {
    std::vector<std::string> texts;
    for (const auto& sentence : sentences) texts.push_back(sentence.text);
    return texts;
}

std::vector<NumberedSentence> speechSentences(const TranscriptDocument& transcript) {
    return TranscriptSentenceSplitter::split(TranscriptNonSpeech::speechOnly(transcript.segments));
}

std::string typeNameOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return qualifiedTypeName(exception);
    } catch (...) {
        return "unknown";
    }
}

} // namespace

std::vector<std::optional<ChunkNotes>> OnDeviceNoteWriter::Planned::leaves() const {
    std::vector<std::optional<ChunkNotes>> result;
    for (const auto& plan : plans) {
        if (const auto* notes = std::get_if<ChunkNotes>(&plan)) {
            result.emplace_back(*notes);
        } else if (std::holds_alternative<Write>(plan)) {
            result.emplace_back(std::nullopt);
        }
    }
    return result;
}

std::string OnDeviceNoteWriter::categoryCounts(const std::vector<SkippedNotePart>& skipped) {
    std::map<std::string, int> counts;
    for (const auto& part : skipped) ++counts[part.failure.name()];
    std::string text;
    for (const auto& [name, count] : counts) {
        if (!text.empty()) text += ' ';
        text += name + ":" + std::to_string(count);
    }
    return text;
}

std::optional<OnDeviceNoteWriter> OnDeviceNoteWriter::withDetectedLanguage(const TranscriptDocument& transcript) const {
    if (noteLanguage_ || detectedLanguage_) return std::nullopt;
    auto name = MeetingLanguage::name(TranscriptNonSpeech::speechOnly(transcript.segments));
    if (!name) return std::nullopt;
    OnDeviceNoteWriter copy = *this;
    copy.detectedLanguage_ = std::move(name);
    return copy;
}

std::vector<PrecomputedNoteChunk> OnDeviceNoteWriter::precomputed(const StoredNoteChunks& stored,
                                                                  const TranscriptDocument& transcript) const {
    if (stored.meetingID != transcript.meetingID || stored.writerFingerprint != writerFingerprint()) return {};
    const auto chunks = chunk(speechSentences(transcript), chunkCharacterBudget_);
    std::vector<PrecomputedNoteChunk> result;
    for (const auto& entry : stored.entries) {
        if (entry.index < 0 || entry.index >= static_cast<std::int64_t>(chunks.size())) continue;
        const auto& sentences = chunks[static_cast<std::size_t>(entry.index)];
        if (entry.sentenceIDs != idsOf(sentences)) continue;
        if (entry.sentenceTextsHash != StoredNoteChunks::Entry::hash(textsOf(sentences))) continue;
        result.push_back({sentences, ChunkNotes::fromPlain(entry.notes)});
    }
    return result;
}

OnDeviceNoteWriter::Planned OnDeviceNoteWriter::plan(const MeetingMetadata& meeting,
                                                     const TranscriptDocument& transcript,
                                                     const std::vector<PrecomputedNoteChunk>& given,
                                                     const RunContext& context) const {
    Planned planned;
    planned.sentences = speechSentences(transcript);
    if (planned.sentences.empty()) throw OnDeviceNoteWriterError(OnDeviceNoteWriterError::Case::emptyTranscript);
    planned.chunks = chunk(planned.sentences, chunkCharacterBudget_);

    const auto count = planned.chunks.size();
    planned.typedNotes.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const auto& current = planned.chunks[k];
        if (current.empty()) continue;
        const auto start = current.front().startMilliseconds;
        for (const auto& note : rawNotes_) {
            if (!note.isTimed) continue;
            const auto t = note.timestampMilliseconds;
            if (k > 0 && t < start) continue;
            if (k + 1 < count && !planned.chunks[k + 1].empty() && t >= planned.chunks[k + 1].front().startMilliseconds)
                continue;
            planned.typedNotes[k].push_back(note);
        }
    }

    const auto fingerprint = writerFingerprint();
    std::vector<NoteModelHeldChunk> held;
    if (auto run = NoteModelRun::current(context); run && run->meetingID() == meeting.id) {
        for (auto& chunk : run->held()) {
            if (chunk.writerFingerprint == fingerprint) held.push_back(std::move(chunk));
        }
        planned.run = std::move(run);
    }

    std::vector<PrecomputedNoteChunk> candidates = given;
    planned.cache = NoteWorkCache::current(context, meeting.id);
    if (planned.cache) {
        if (const auto stored = planned.cache->snapshot()) {
            auto more = precomputed(*stored, transcript);
            candidates.insert(candidates.end(), more.begin(), more.end());
        }
    }

    for (std::size_t k = 0; k < count; ++k) {
        const auto& sentences = planned.chunks[k];
        const auto& typed = planned.typedNotes[k];
        std::optional<ChunkPlan> decided;
        if (typed.empty()) {
            for (const auto& candidate : candidates) {
                if (sameSentences(candidate.sentences, sentences)) {
                    decided = candidate.notes;
                    break;
                }
            }
        }
        if (!decided) {
            for (const auto& chunk : held) {
                if (sameSentences(chunk.sentences, sentences) && chunk.typedNotes == typed) {
                    if (chunk.notes) decided = ChunkNotes::fromPlain(*chunk.notes);
                    else decided = Skip{};
                    break;
                }
            }
        }
        if (!decided && planned.cache) {
            if (const auto cached = planned.cache->chunk(fingerprint, sentences, typed)) {
                if (const auto* notes = std::get_if<MeetingNotes>(&*cached)) decided = ChunkNotes::fromPlain(*notes);
                else decided = Skip{};
            }
        }
        planned.plans.push_back(decided ? *decided : ChunkPlan{Write{}});
    }
    return planned;
}

OnDeviceNoteResult OnDeviceNoteWriter::write(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                                             const std::vector<PrecomputedNoteChunk>& given, const Progress& onProgress,
                                             const RunContext& context) const {
    if (!modelAvailable() && (!chunkGenerator_ || !mergeGenerator_))
        throw OnDeviceNoteWriterError(OnDeviceNoteWriterError::Case::unavailable);
    if (const auto copy = withDetectedLanguage(transcript)) return copy->write(meeting, transcript, given, onProgress, context);

    const auto planned = plan(meeting, transcript, given, context);
    const auto chunkCount = static_cast<std::int64_t>(planned.chunks.size());
    const auto regenerated = static_cast<std::int64_t>(std::count_if(
        planned.plans.begin(), planned.plans.end(), [](const ChunkPlan& plan) { return std::holds_alternative<Write>(plan); }));
    ProcessingDiagnostics::send("On-device writer reused=" + std::to_string(chunkCount - regenerated) +
                                " regenerated=" + std::to_string(regenerated) + " windowTokens=" +
                                (contextTokens_ ? std::to_string(*contextTokens_) : std::string("fixed")) +
                                " chunkCharacters=" + std::to_string(chunkCharacterBudget_));

    const auto leaves = planned.leaves();
    const auto expected = NoteMergePlan::expectedCalls(static_cast<std::int64_t>(leaves.size()));
    const auto cached = planned.cache ? cachedMerges(leaves, planned.cache) : 0;

    ModelCallCounter calls(planned.run, onProgress);
    calls.total = regenerated + std::max<std::int64_t>(0, expected - cached);
    ModelHealth health;
    std::vector<ChunkNotes> outcomes;
    std::vector<SkippedNotePart> skipped;
    const auto fingerprint = writerFingerprint();

    for (std::size_t k = 0; k < planned.chunks.size(); ++k) {
        const auto& sentences = planned.chunks[k];
        const auto& typed = planned.typedNotes[k];
        const auto& plan = planned.plans[k];
        if (const auto* notes = std::get_if<ChunkNotes>(&plan)) {
            outcomes.push_back(*notes);
        } else if (std::holds_alternative<Skip>(plan)) {
            if (!sentences.empty()) skipped.push_back({sentences.front().id, sentences.back().id, Kind::guardrail});
        } else if (health.stopped) {
            if (!sentences.empty())
                skipped.push_back({sentences.front().id, sentences.back().id, health.reason.value_or(Kind::timeout)});
        } else {
            calls.begin();
            auto outcome = writeChunk(sentences, typed, calls, health, false, context);
            const bool allDeclined = std::all_of(outcome.skipped.begin(), outcome.skipped.end(),
                                                 [](const SkippedNotePart& part) { return part.failure.isDecline(); });
            const bool final = outcome.skipped.empty() || (!outcome.notes && allDeclined);
            if (final) {
                std::optional<MeetingNotes> plain;
                if (outcome.notes) plain = outcome.notes->plain();
                if (planned.run) planned.run->keep({fingerprint, sentences, typed, plain});
                if (planned.cache) planned.cache->keepChunk(fingerprint, sentences, typed, plain);
            }
            if (outcome.notes) outcomes.push_back(std::move(*outcome.notes));
            skipped.insert(skipped.end(), outcome.skipped.begin(), outcome.skipped.end());
        }
    }

    if (outcomes.empty()) {
        ProcessingDiagnostics::send("On-device writer: no part written, parts=" + std::to_string(chunkCount) +
                                    " skipped=" + std::to_string(skipped.size()) + " " + categoryCounts(skipped));
        if (health.lastError) std::rethrow_exception(health.lastError);
        throw OnDeviceNoteWriterError(OnDeviceNoteWriterError::Case::noChunkSucceeded);
    }

    std::vector<std::optional<ChunkNotes>> outcomeLeaves(outcomes.begin(), outcomes.end());
    auto mergesLeft = NoteMergePlan::expectedCalls(static_cast<std::int64_t>(outcomes.size()));
    if (planned.cache) mergesLeft -= cachedMerges(outcomeLeaves, planned.cache);
    calls.mergesLeft = std::max<std::int64_t>(0, mergesLeft);
    calls.total = calls.step + *calls.mergesLeft;

    const auto merged = mergeTree(outcomeLeaves, [&](const std::vector<ChunkNotes>& group) -> std::optional<MergedNotes> {
        return mergeGroup(group, &calls, planned.cache, health, context);
    });
    if (!merged) throw OnDeviceNoteWriterError(OnDeviceNoteWriterError::Case::noChunkSucceeded);

    ProcessingDiagnostics::send("On-device writer done parts=" + std::to_string(chunkCount) + " skipped=" +
                                std::to_string(skipped.size()) + " " + categoryCounts(skipped));

    const auto overview = missingOverview(*merged, planned.sentences, context);
    const auto speech = TranscriptNonSpeech::speechOnly(transcript.segments);
    std::optional<std::int64_t> end;
    if (!speech.empty()) end = speech.back().endMilliseconds;
    return compose(*merged, planned.sentences, skipped, end, overview);
}

int OnDeviceNoteWriter::mergeAhead(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                                   const std::vector<PrecomputedNoteChunk>& given,
                                   const std::function<bool()>& shouldStop, const RunContext& context) const {
    if (const auto copy = withDetectedLanguage(transcript))
        return copy->mergeAhead(meeting, transcript, given, shouldStop, context);
    if (!modelAvailable() && !mergeGenerator_) return 0;
    const auto cache = NoteWorkCache::current(context, meeting.id);
    if (!cache) return 0;
    Planned planned;
    try {
        planned = plan(meeting, transcript, given, context);
    } catch (...) {
        return 0;
    }

    int made = 0;
    const auto fingerprint = mergeFingerprint();
    const auto logStop = [](std::exception_ptr error) {
        ProcessingDiagnostics::send("Merge ahead stopped, type=" + typeNameOf(error) + " " +
                                    OnDeviceModelFailure::classify(error).logFields());
    };
    try {
        mergeTree(planned.leaves(), [&](const std::vector<ChunkNotes>& group) -> std::optional<MergedNotes> {
            const auto input = boundedMergeInput(group, chunkCharacterBudget_);
            const auto key = [&] {
                std::vector<MeetingNotes> forms;
                for (const auto& chunk : input) forms.push_back(chunk.plain());
                return forms;
            }();
            if (const auto stored = cache->merge(fingerprint, key))
                return MergedNotes::fromChunkNotes(ChunkNotes::fromPlain(*stored));
            if ((shouldStop && shouldStop()) || (planned.run && planned.run->wouldPause()) || context.isCancelled())
                return std::nullopt;
            const auto keep = [&](const MergedNotes& result) {
                cache->keepMerge(fingerprint, key, result.plain());
                ++made;
                return result;
            };
            std::exception_ptr error;
            try {
                return keep(runMerge(input, context));
            } catch (...) {
                error = std::current_exception();
            }
            const auto failure = OnDeviceModelFailure::classify(error);
            if (failure.kind == Kind::contextOverflow) {
                logFailure("merge-ahead", failure, "smaller");
                try {
                    return keep(runMerge(boundedMergeInput(group, chunkCharacterBudget_ / 2), context));
                } catch (...) {
                    error = std::current_exception();
                }
            }
            logStop(error);
            return std::nullopt;
        });
    } catch (...) {
        logStop(std::current_exception());
    }
    return made;
}

} // namespace lumivane
