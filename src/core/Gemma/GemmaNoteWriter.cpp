#include "core/Gemma/GemmaNoteWriter.h"

#include "core/Gemma/GemmaChat.h"
#include "core/Gemma/GemmaLayout.h"
#include "core/Gemma/GemmaPlan.h"
#include "core/Gemma/GemmaStopForwarding.h"
#include "core/Library/MeetingLanguage.h"
#include "core/OnDeviceNotes/StreamingNoteParser.h"
#include "core/Processing/MeetingTitle.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/concurrency/Cancellation.h"
#include "core/concurrency/SerialExecutor.h"
#include "core/text/UnicodeText.h"

#include <algorithm>

namespace lumivane {

namespace {

SerialExecutor& writerQueue() {
    static SerialExecutor queue("gemma.write");
    return queue;
}

GemmaOutcome outcomeOf(GemmaFailureKind kind) {
    switch (kind) {
    case GemmaFailureKind::window: return GemmaOutcome::window;
    case GemmaFailureKind::cancelled: return GemmaOutcome::cancelled;
    default: return GemmaOutcome::engine;
    }
}

// The engine reads head then tail, so the head's tokens stay a reusable prefix.
std::vector<std::string> pieces(const StablePrompt& prompt) { return {prompt.head, prompt.tail}; }

std::vector<GemmaPlan::Section> planSections(const std::vector<StreamingNoteParser::Section>& sections) {
    std::vector<GemmaPlan::Section> converted;
    converted.reserve(sections.size());
    for (const auto& section : sections) converted.push_back({section.title, section.lines});
    return converted;
}

} // namespace

// Everything one note derives from its request before any model call.
struct GemmaNoteWriter::Job {
    const GemmaNoteRequest& request;
    std::vector<TranscriptSegment> speech;
    std::vector<std::int64_t> starts;
    GemmaLayout::Prepared prepared;
    std::optional<std::string> language;
    NoteStyle style;
    std::int64_t cap;
    const std::optional<std::string>& namesLine;

    Job(const GemmaNoteRequest& request, GemmaNoteLength length, const std::optional<std::string>& namesLine)
        : request(request), speech(TranscriptNonSpeech::speechOnly(request.transcript.segments)),
          prepared(speech, request.meeting.captureMode), style(lumivane::style(length)), cap(outputCap(length)),
          namesLine(namesLine) {
        starts.reserve(speech.size());
        for (const auto& segment : speech) starts.push_back(segment.startMilliseconds);
        const auto chosen = text::trimmed(request.noteLanguage.value_or(""));
        language = chosen.empty() ? MeetingLanguage::name(speech) : std::optional<std::string>(chosen);
    }

    std::int64_t count() const { return static_cast<std::int64_t>(speech.size()); }

    // Untimed notes and notes before the first segment go to the first range, notes after the last
    // segment's start to the last one, so adjacent ranges share no note.
    std::vector<RawNote> typedNotes(std::int64_t first, std::int64_t last) const {
        std::vector<RawNote> notes;
        for (const auto& note : request.rawNotes) {
            bool belongs = false;
            if (!note.isTimed) {
                belongs = first == 0;
            } else {
                const bool afterStart =
                    first == 0 || note.timestampMilliseconds >= starts[static_cast<std::size_t>(first)];
                const bool beforeNext = last + 1 >= count() ||
                                        note.timestampMilliseconds < starts[static_cast<std::size_t>(last + 1)];
                belongs = afterStart && beforeNext;
            }
            if (belongs) notes.push_back(note);
        }
        return notes;
    }

    GemmaLayout::Built layout(std::int64_t first, std::int64_t last) const {
        const GemmaLayout::Context context{request.meeting, typedNotes(first, last), request.profile, language,
                                           style,           request.meetingTemplate, namesLine};
        return GemmaLayout::build(prepared, first, last, context);
    }

    std::optional<std::int64_t> endMilliseconds() const {
        std::optional<std::int64_t> end;
        for (const auto& segment : request.transcript.segments)
            end = std::max(end.value_or(segment.endMilliseconds), segment.endMilliseconds);
        return end;
    }
};

GemmaNoteWriter::GemmaNoteWriter(GemmaModelSlot& slot, GemmaNoteLength length, std::string footer,
                                 std::optional<std::string> namesLine, TitleRequest titleRequest,
                                 SanitizeTitle sanitizeTitle)
    : slot_(slot), length_(length), footer_(std::move(footer)), namesLine_(std::move(namesLine)),
      titleRequest_(std::move(titleRequest)), sanitizeTitle_(std::move(sanitizeTitle)) {}

std::optional<OnDeviceNoteResult> GemmaNoteWriter::write(const GemmaNoteRequest& request,
                                                         const GemmaNoteProgress& progress,
                                                         const RunContext& context) const {
    GemmaCancel cancel;
    GemmaStopForwarding forwarding(context.stopToken(), cancel, slot_);
    return writerQueue()
        .submit([&]() -> std::optional<OnDeviceNoteResult> {
            if (cancel.isCancelled()) throw CancellationError();
            return forwarding.holding([&] { return writeBlocking(request, cancel, progress); });
        })
        .get();
}

std::optional<OnDeviceNoteResult> GemmaNoteWriter::writeBlocking(const GemmaNoteRequest& request, GemmaCancel& cancel,
                                                                 const GemmaNoteProgress& progress) const {
    if (!slot_.isReady()) return std::nullopt;
    try {
        return slot_.with([&](Gemma& gemma) { return writeWith(gemma, request, cancel, progress); });
    } catch (const GemmaFailure& failure) {
        if (failure.kind() == GemmaFailureKind::cancelled) throw CancellationError();
        throw GemmaNoteError(std::string(rawValue(failure.kind())));
    }
}

std::optional<OnDeviceNoteResult> GemmaNoteWriter::writeWith(Gemma& gemma, const GemmaNoteRequest& request,
                                                             GemmaCancel& cancel,
                                                             const GemmaNoteProgress& progress) const {
    const Job job(request, length_, namesLine_);
    if (job.speech.empty()) return std::nullopt;

    // A prompt that cannot even be tokenized ends planning at once; the failure is thrown after it.
    std::optional<GemmaFailure> planningFailure;
    const auto fits = [&](std::int64_t first, std::int64_t last) {
        if (planningFailure) return true;
        try {
            const auto built = job.layout(first, last);
            const auto count = static_cast<std::int64_t>(gemma.tokens(pieces(built.prompt), true).size());
            return gemma.window() >= count + job.cap + GemmaCatalog::run().windowMarginTokens;
        } catch (const GemmaFailure& failure) {
            planningFailure = failure;
        } catch (...) {
            planningFailure = GemmaFailure(GemmaFailureKind::engine);
        }
        return true;
    };
    const auto parts = GemmaPlan::plan(job.count(), fits);
    if (planningFailure) throw *planningFailure;

    struct WrittenPart {
        GemmaRange range;
        std::vector<StreamingNoteParser::Section> sections;
    };
    std::vector<WrittenPart> written;
    int calls = 0;
    const int planned = static_cast<int>(parts.size());
    const auto call = [&](std::int64_t first, std::int64_t last) {
        if (cancel.isCancelled()) return GemmaOutcome::cancelled;
        GemmaOutcome outcome = GemmaOutcome::engine;
        try {
            const auto built = job.layout(first, last);
            const auto answer = gemma.write(pieces(built.prompt), job.cap, GemmaSampling::note(), cancel);
            StreamingNoteParser parser(built.turns);
            parser.append(GemmaChat::clean(answer.text));
            if (parser.finish()) {
                written.push_back({GemmaRange(first, last), parser.closed});
                outcome = GemmaOutcome::answer;
            } else {
                outcome = GemmaOutcome::empty;
            }
        } catch (const GemmaFailure& failure) {
            outcome = outcomeOf(failure.kind());
        } catch (...) {
            outcome = GemmaOutcome::engine;
        }
        ++calls;
        if (progress) progress(calls, std::max(planned, calls));
        return outcome;
    };
    GemmaPolicyResult result;
    try {
        result = GemmaPlan::runPolicy(parts, call);
    } catch (const GemmaCancelled&) {
        throw CancellationError();
    }
    if (written.empty()) throw GemmaNoteError(result.stopped ? "engine" : "nothingWritten");

    std::stable_sort(written.begin(), written.end(),
                     [](const WrittenPart& a, const WrittenPart& b) { return a.range.first < b.range.first; });
    std::vector<std::vector<GemmaPlan::Section>> sections;
    sections.reserve(written.size());
    for (const auto& part : written) sections.push_back(planSections(part.sections));
    auto note = GemmaPlan::joinParts(sections);
    const auto notSummarized = GemmaPlan::notSummarized(job.starts, result.skipped, job.endMilliseconds());
    if (!notSummarized.empty()) note += "\n\n" + notSummarized;

    const auto& meeting = request.meeting;
    const bool keepsTitle =
        meeting.titleIsUserOwned || (!meeting.titleIsGuess && !MeetingTitle::isAutomatic(meeting.title));
    const auto titled = keepsTitle || cancel.isCancelled() ? std::string() : title(gemma, note, cancel);
    return OnDeviceNoteResult{note, titled, 0, footer_};
}

std::string GemmaNoteWriter::title(Gemma& gemma, const std::string& note, GemmaCancel& cancel) const {
    const auto prompt = titleRequest_ ? titleRequest_(note) : std::nullopt;
    if (!prompt) return {};
    std::string answer;
    try {
        answer = gemma.write(*prompt, GemmaCatalog::run().titleTokenCap, GemmaSampling::greedy(), cancel).text;
    } catch (...) {
        return {};
    }
    for (const auto& line : text::splitAtLineBreaks(GemmaChat::clean(answer))) {
        const auto trimmed = text::trimmedHorizontal(line);
        if (trimmed.empty()) continue;
        return sanitizeTitle_ ? sanitizeTitle_(trimmed) : trimmed;
    }
    return {};
}

StablePrompt GemmaNoteWriter::wholeStablePrompt(const GemmaNoteRequest& request) const {
    const Job job(request, length_, namesLine_);
    const GemmaLayout::Context context{request.meeting, request.rawNotes, request.profile, job.language,
                                       job.style,       request.meetingTemplate, namesLine_};
    return GemmaLayout::build(job.prepared, 0, std::max<std::int64_t>(job.count() - 1, 0), context).prompt;
}

std::string GemmaNoteWriter::wholePrompt(const GemmaNoteRequest& request) const {
    return wholeStablePrompt(request).whole();
}

} // namespace lumivane
