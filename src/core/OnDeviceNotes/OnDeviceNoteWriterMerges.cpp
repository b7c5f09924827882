#include "core/OnDeviceNotes/OnDeviceModelTimeout.h"
#include "core/OnDeviceNotes/OnDeviceNoteWriter.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/base/Text.h"

#include <algorithm>
#include <variant>

namespace lumivane {

namespace {

using Kind = OnDeviceModelFailure::Kind;
using namespace std::chrono_literals;

std::string ids(const SentenceIDs& list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(list[i]);
    }
    return " [ids: " + text + "]";
}

std::int64_t lengthOf(const std::vector<ChunkNotes>& chunks) {
    return static_cast<std::int64_t>(graphemeCount(OnDeviceNoteWriter::formatChunksForMerge(chunks)));
}

std::int64_t lengthOf(const ChunkNotes& chunk) { return lengthOf(std::vector<ChunkNotes>{chunk}); }

// Removes one item from the chunk, least important first; false when nothing more can go.
bool trimOne(ChunkNotes& chunk) {
    for (auto topic = chunk.topics.rbegin(); topic != chunk.topics.rend(); ++topic) {
        for (auto point = topic->points.rbegin(); point != topic->points.rend(); ++point) {
            if (!point->details.empty()) {
                point->details.pop_back();
                return true;
            }
        }
    }
    if (!chunk.topics.empty()) {
        auto fullest = chunk.topics.begin();
        for (auto topic = chunk.topics.begin(); topic != chunk.topics.end(); ++topic) {
            if (topic->points.size() > fullest->points.size()) fullest = topic;
        }
        if (fullest->points.size() > 1) {
            fullest->points.pop_back();
            return true;
        }
    }
    if (!chunk.questions.empty()) {
        chunk.questions.pop_back();
        return true;
    }
    if (!chunk.decisions.empty()) {
        chunk.decisions.pop_back();
        return true;
    }
    if (chunk.topics.size() <= 1) {
        if (chunk.actions.empty()) return false;
        chunk.actions.pop_back();
        return true;
    }
    chunk.topics.pop_back();
    return true;
}

std::vector<MeetingNotes> plainForms(const std::vector<ChunkNotes>& chunks) {
    std::vector<MeetingNotes> forms;
    forms.reserve(chunks.size());
    for (const auto& chunk : chunks) forms.push_back(chunk.plain());
    return forms;
}

MergedNotes fromStored(const MeetingNotes& notes) { return MergedNotes::fromChunkNotes(ChunkNotes::fromPlain(notes)); }

void rebase(ModelCallCounter* calls, std::int64_t change) {
    if (!calls || !calls->mergesLeft) return;
    calls->mergesLeft = std::max<std::int64_t>(0, *calls->mergesLeft + change);
    calls->total = calls->step + *calls->mergesLeft;
}

[[noreturn]] void rethrowAsCancellation(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        throw CancellationError();
    }
}

bool isContentFailure(const OnDeviceModelFailure& failure) {
    return failure.kind == Kind::contextOverflow || failure.kind == Kind::unsupportedLanguage ||
           failure.kind == Kind::unsupported || failure.kind == Kind::decoding;
}

} // namespace

std::string OnDeviceNoteWriter::formatChunksForMerge(const std::vector<ChunkNotes>& chunks) {
    std::string text;
    for (std::size_t n = 0; n < chunks.size(); ++n) {
        const auto& chunk = chunks[n];
        if (n > 0) text += "\n\n";
        text += "Chunk " + std::to_string(n + 1) + " (" + chunk.titleHint + "):";
        for (const auto& topic : chunk.topics) {
            text += "\n- Topic: " + topic.title;
            for (const auto& point : topic.points) {
                text += "\n  - " + point.text + ids(point.sourceIDs);
                for (const auto& detail : point.details) text += "\n    - " + detail.text + ids(detail.sourceIDs);
            }
        }
        for (const auto& decision : chunk.decisions) {
            text += "\n- Decision: " + decision.text + ids(decision.sourceIDs);
            for (const auto& detail : decision.details) text += "\n  - " + detail.text + ids(detail.sourceIDs);
        }
        for (const auto& action : chunk.actions) {
            text += "\n- Action: " + action.what;
            if (action.owner) text += " (" + *action.owner + ")";
            text += ids(action.sourceIDs);
        }
        for (const auto& question : chunk.questions) {
            text += "\n- Question: " + question.text + ids(question.sourceIDs);
            for (const auto& detail : question.details) text += "\n  - " + detail.text + ids(detail.sourceIDs);
        }
    }
    return text;
}

std::vector<ChunkNotes> OnDeviceNoteWriter::boundedMergeInput(std::vector<ChunkNotes> chunks, int budget) {
    if (lengthOf(chunks) <= budget) return chunks;
    while (!chunks.empty()) {
        std::size_t longest = 0;
        std::int64_t longestLength = -1;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const auto length = lengthOf(chunks[i]);
            if (length > longestLength) {
                longest = i;
                longestLength = length;
            }
        }
        if (!trimOne(chunks[longest])) return chunks;
        if (lengthOf(chunks) <= budget) return chunks;
    }
    return chunks;
}

MergedNotes OnDeviceNoteWriter::runMerge(const std::vector<ChunkNotes>& chunks, const RunContext& context) const {
    const auto instructions = mergeInstructions();
    const auto start = context.clock().uptime();
    if (mergeGenerator_) {
        auto notes = mergeGenerator_(instructions, chunks, context.stopToken());
        callFinished(start, context);
        return notes;
    }
    auto notes = OnDeviceModelTimeout::streamGuided<MergedNotes>(
        model_, LanguageModelRequest{instructions, formatChunksForMerge(chunks), MergedNotes::schema(), true, {}}, context);
    callFinished(start, context);
    return notes;
}

MergedNotes OnDeviceNoteWriter::mergeGroup(const std::vector<ChunkNotes>& group, ModelCallCounter* calls,
                                           const std::shared_ptr<NoteWorkCache>& cache, ModelHealth& health,
                                           const RunContext& context) const {
    if (group.size() > 2 && calls && calls->mergesLeft)
        rebase(calls, -(NoteMergePlan::inner(static_cast<std::int64_t>(group.size())) - 1));

    const auto input = boundedMergeInput(group, chunkCharacterBudget_);
    const auto key = plainForms(input);
    const auto fingerprint = mergeFingerprint();
    if (cache) {
        if (auto stored = cache->merge(fingerprint, key)) return fromStored(*stored);
    }
    if (health.stopped) {
        rebase(calls, -1);
        ProcessingDiagnostics::send("On-device merge joined plainly, the model is not asked again");
        return plainJoin(input);
    }
    const auto keep = [&](const MergedNotes& result) {
        health.resetConsecutive();
        if (cache) cache->keepMerge(fingerprint, key, result.plain());
    };

    struct Failed {
        std::exception_ptr error;
        OnDeviceModelFailure failure;
    };
    // One merge call: a result is kept; a failure comes back classified, a cancellation goes up.
    const auto attempt = [&](const std::vector<ChunkNotes>& chunks) -> std::variant<MergedNotes, Failed> {
        std::exception_ptr error;
        try {
            if (calls) calls->begin();
            auto result = runMerge(chunks, context);
            keep(result);
            return result;
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            error = std::current_exception();
        }
        const auto failure = OnDeviceModelFailure::classify(error);
        if (failure.kind == Kind::cancelled || context.isCancelled()) rethrowAsCancellation(error);
        return Failed{error, failure};
    };

    auto first = attempt(input);
    if (auto* merged = std::get_if<MergedNotes>(&first)) return std::move(*merged);
    const auto& failed = std::get<Failed>(first);
    if (failed.failure.isDecline()) {
        health.resetConsecutive();
    } else if (!isContentFailure(failed.failure)) {
        if (health.failed(failed.failure, failed.error)) {
            logFailure("merge", failed.failure, "plain");
            return plainJoin(input);
        }
    }

    logFailure("merge", failed.failure, "smaller");
    rebase(calls, +1);
    auto second = attempt(boundedMergeInput(input, chunkCharacterBudget_ / 2));
    if (auto* merged = std::get_if<MergedNotes>(&second)) return std::move(*merged);
    const auto& retry = std::get<Failed>(second);
    if (!isContentFailure(retry.failure) && !retry.failure.isDecline()) health.failed(retry.failure, retry.error);
    logFailure("merge", retry.failure, "plain");
    return plainJoin(input);
}

std::optional<MergedNotes> OnDeviceNoteWriter::mergeTree(const std::vector<std::optional<ChunkNotes>>& leaves,
                                                         const GroupStep& group) const {
    const auto n = leaves.size();
    const bool allPresent = std::all_of(leaves.begin(), leaves.end(), [](const auto& leaf) { return leaf.has_value(); });
    std::vector<ChunkNotes> present;
    for (const auto& leaf : leaves) {
        if (leaf) present.push_back(*leaf);
    }
    if (n < 3) {
        if (!allPresent) return std::nullopt;
        return group(present);
    }
    if (allPresent && lengthOf(present) <= chunkCharacterBudget_) return group(present);

    std::optional<MergedNotes> left;
    std::optional<MergedNotes> right;
    if (n == 3) {
        if (leaves[0]) left = MergedNotes::fromChunkNotes(boundedMergeInput({*leaves[0]}, chunkCharacterBudget_).front());
        right = mergeTree({leaves[1], leaves[2]}, group);
    } else {
        const auto middle = static_cast<std::ptrdiff_t>(n / 2);
        left = mergeTree({leaves.begin(), leaves.begin() + middle}, group);
        right = mergeTree({leaves.begin() + middle, leaves.end()}, group);
    }
    if (!left || !right) return std::nullopt;
    return mergeTree({left->asChunkNotes(), right->asChunkNotes()}, group);
}

std::int64_t OnDeviceNoteWriter::cachedMerges(const std::vector<std::optional<ChunkNotes>>& leaves,
                                              const std::shared_ptr<NoteWorkCache>& cache) const {
    if (!cache) return 0;
    std::int64_t count = 0;
    const auto fingerprint = mergeFingerprint();
    mergeTree(leaves, [&](const std::vector<ChunkNotes>& group) -> std::optional<MergedNotes> {
        const auto key = plainForms(boundedMergeInput(group, chunkCharacterBudget_));
        auto stored = cache->merge(fingerprint, key);
        if (!stored) return std::nullopt;
        ++count;
        return fromStored(*stored);
    });
    return count;
}

MergedNotes OnDeviceNoteWriter::mergeChunks(const std::vector<ChunkNotes>& chunks, const RunContext& context) const {
    ModelHealth health;
    std::vector<std::optional<ChunkNotes>> leaves(chunks.begin(), chunks.end());
    auto merged = mergeTree(leaves, [&](const std::vector<ChunkNotes>& group) -> std::optional<MergedNotes> {
        return mergeGroup(group, nullptr, nullptr, health, context);
    });
    if (!merged) throw OnDeviceNoteWriterError(OnDeviceNoteWriterError::Case::noChunkSucceeded);
    return *merged;
}

} // namespace lumivane
