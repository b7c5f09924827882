#include "core/OnDeviceNotes/OnDeviceModelTimeout.h"
#include "core/OnDeviceNotes/OnDeviceNoteWriter.h"
#include "core/concurrency/Cancellation.h"

#include <cstdio>

namespace lumivane {

namespace {

using Kind = OnDeviceModelFailure::Kind;
using namespace std::chrono_literals;

std::string formatSentences(const std::vector<NumberedSentence>& sentences) {
    std::string text;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        if (i > 0) text += '\n';
        text += std::to_string(sentences[i].id) + ". [" + sentences[i].speaker + "] " + sentences[i].text;
    }
    return text;
}

std::string clockTime(std::int64_t milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    const auto hours = milliseconds / 3'600'000;
    const auto minutes = (milliseconds / 1000) % 3600 / 60;
    const auto seconds = (milliseconds / 1000) % 60;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
    return buffer;
}

struct Halves {
    std::vector<NumberedSentence> firstSentences, secondSentences;
    std::vector<RawNote> firstNotes, secondNotes;
};

Halves halve(const std::vector<NumberedSentence>& sentences, const std::vector<RawNote>& typedNotes) {
    Halves halves;
    const auto middle = sentences.size() / 2;
    halves.firstSentences.assign(sentences.begin(), sentences.begin() + static_cast<std::ptrdiff_t>(middle));
    halves.secondSentences.assign(sentences.begin() + static_cast<std::ptrdiff_t>(middle), sentences.end());
    const auto dividing = halves.secondSentences.front().startMilliseconds;
    for (const auto& note : typedNotes) {
        (note.timestampMilliseconds < dividing ? halves.firstNotes : halves.secondNotes).push_back(note);
    }
    return halves;
}

std::optional<SkippedNotePart> skippedPart(const std::vector<NumberedSentence>& sentences,
                                           const OnDeviceModelFailure& failure) {
    if (sentences.empty()) return std::nullopt;
    return SkippedNotePart{sentences.front().id, sentences.back().id, failure};
}

} // namespace

std::string OnDeviceNoteWriter::chunkPrompt(const std::vector<NumberedSentence>& sentences,
                                            const std::vector<RawNote>& typedNotes) {
    std::string prompt = formatSentences(sentences);
    if (typedNotes.empty()) return prompt;
    prompt += "\n\nTyped notes from the note owner:\n";
    for (std::size_t i = 0; i < typedNotes.size(); ++i) {
        const auto& note = typedNotes[i];
        if (i > 0) prompt += '\n';
        if (!note.isTimed) {
            prompt += "[no time] " + note.text;
        } else if (sentences.empty()) {
            prompt += "[t=" + clockTime(note.timestampMilliseconds) + "] " + note.text;
        } else {
            auto beside = sentences.front().id;
            for (auto it = sentences.rbegin(); it != sentences.rend(); ++it) {
                if (it->startMilliseconds <= note.timestampMilliseconds) {
                    beside = it->id;
                    break;
                }
            }
            prompt += "[t=" + clockTime(note.timestampMilliseconds) + ", beside sentence " + std::to_string(beside) +
                      "] " + note.text;
        }
    }
    return prompt;
}

ChunkNotes OnDeviceNoteWriter::runChunk(const std::vector<NumberedSentence>& sentences,
                                        const std::vector<RawNote>& typedNotes, const RunContext& context) const {
    const auto instructions = chunkSessionInstructions(!typedNotes.empty());
    const auto start = context.clock().uptime();
    if (chunkGenerator_) {
        auto notes = chunkGenerator_(instructions, sentences, context.stopToken());
        callFinished(start, context);
        return notes;
    }
    auto notes = OnDeviceModelTimeout::streamGuided<ChunkNotes>(
        model_, LanguageModelRequest{instructions, chunkPrompt(sentences, typedNotes), ChunkNotes::schema(), true, {}}, context);
    callFinished(start, context);
    return notes;
}

OnDeviceNoteWriter::ChunkOutcome OnDeviceNoteWriter::writeChunk(const std::vector<NumberedSentence>& sentences,
                                                                const std::vector<RawNote>& typedNotes,
                                                                ModelCallCounter& calls, ModelHealth& health,
                                                                bool retried, const RunContext& context) const {
    std::exception_ptr error;
    try {
        auto notes = runChunk(sentences, typedNotes, context);
        health.resetConsecutive();
        return {std::move(notes), {}};
    } catch (...) {
        error = std::current_exception();
    }
    const auto failure = OnDeviceModelFailure::classify(error);
    if (failure.kind == Kind::cancelled || context.isCancelled()) rethrowAsCancellation(error);

    const auto whole = skippedPart(sentences, failure);
    const auto skip = [&] {
        logFailure("chunk", failure, "skip");
        ChunkOutcome outcome;
        if (whole) outcome.skipped.push_back(*whole);
        return outcome;
    };

    bool halveNow = false;
    switch (failure.kind) {
    case Kind::guardrail:
    case Kind::refusal: health.resetConsecutive(); return skip();
    case Kind::contextOverflow:
        if (sentences.size() <= 1) return skip();
        halveNow = true;
        break;
    case Kind::unsupportedLanguage:
    case Kind::unsupported:
    case Kind::decoding: break;
    default:
        if (health.failed(failure, error)) {
            logFailure("chunk", failure, "stop");
            ChunkOutcome outcome;
            if (whole) outcome.skipped.push_back(*whole);
            return outcome;
        }
        break;
    }

    if (!halveNow) {
        if (retried) return skip();
        if (sentences.size() < 2) {
            logFailure("chunk", failure, "again");
            calls.beginRetry();
            return writeChunk(sentences, typedNotes, calls, health, true, context);
        }
    }

    logFailure("chunk", failure, "split");
    const auto halves = halve(sentences, typedNotes);
    ChunkOutcome joined;
    const std::pair<const std::vector<NumberedSentence>*, const std::vector<RawNote>*> parts[] = {
        {&halves.firstSentences, &halves.firstNotes}, {&halves.secondSentences, &halves.secondNotes}};
    for (const auto& [partSentences, partNotes] : parts) {
        if (!health.stopped) {
            calls.beginRetry();
            auto outcome = writeChunk(*partSentences, *partNotes, calls, health, true, context);
            joined.notes = mergeTwo(joined.notes, outcome.notes);
            joined.skipped.insert(joined.skipped.end(), outcome.skipped.begin(), outcome.skipped.end());
        } else if (!partSentences->empty()) {
            joined.skipped.push_back(
                {partSentences->front().id, partSentences->back().id, health.reason.value_or(failure)});
        }
    }
    return joined;
}

std::optional<ChunkNotes> OnDeviceNoteWriter::generateChunkNotes(const std::vector<NumberedSentence>& sentences,
                                                                 const std::vector<RawNote>& typedNotes,
                                                                 const RunContext& context) const {
    std::exception_ptr error;
    try {
        return runChunk(sentences, typedNotes, context);
    } catch (...) {
        error = std::current_exception();
    }
    const auto failure = OnDeviceModelFailure::classify(error);
    if (failure.kind == Kind::contextOverflow && sentences.size() > 1) {
        logFailure("chunk", failure, "split");
        const auto halves = halve(sentences, typedNotes);
        auto first = generateChunkNotes(halves.firstSentences, halves.firstNotes, context);
        auto second = generateChunkNotes(halves.secondSentences, halves.secondNotes, context);
        return mergeTwo(first, second);
    }
    if (failure.isDecline() || failure.kind == Kind::contextOverflow) {
        logFailure("chunk", failure, "skip");
        return std::nullopt;
    }
    logFailure("chunk", failure, "fail");
    std::rethrow_exception(error);
}

std::optional<ChunkNotes> OnDeviceNoteWriter::mergeTwo(const std::optional<ChunkNotes>& a,
                                                       const std::optional<ChunkNotes>& b) {
    if (!a) return b;
    if (!b) return a;
    ChunkNotes joined = *a;
    joined.topics.insert(joined.topics.end(), b->topics.begin(), b->topics.end());
    joined.decisions.insert(joined.decisions.end(), b->decisions.begin(), b->decisions.end());
    joined.actions.insert(joined.actions.end(), b->actions.begin(), b->actions.end());
    joined.questions.insert(joined.questions.end(), b->questions.begin(), b->questions.end());
    return joined;
}

} // namespace lumivane
