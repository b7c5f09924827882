#include "core/AIProviders/CloudNoteWriter.h"

#include "core/AIProviders/AIEnhancementService.h"
#include "core/AIProviders/CloudAIGate.h"
#include "core/Notes/MarkdownNoteParser.h"
#include "core/Notes/RawNotesParser.h"
#include "core/Processing/EnhancementPromptBuilder.h"
#include "core/Processing/MeetingNotesComposer.h"
#include "core/Templates/PrepSection.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/Transcripts/MarkedMoments.h"
#include "core/Transcripts/TranscriptTurns.h"
#include "core/Words/WordFixLayer.h"
#include "core/base/Text.h"
#include "core/concurrency/Cancellation.h"
#include "core/concurrency/SystemClock.h"

#include <chrono>

namespace lumivane {

namespace {

using Service = AIEnhancementService;

std::string providerWord(EnhancementProvider provider) {
    return std::string(enhancement_provider::rawValue(provider));
}

// Failures after which a second, structured request would be wrong: the meeting may not leave this
// computer, or the person stopped the work.
bool endsTheWrite(std::exception_ptr error, const AIProviderSession& session) {
    if (session.stop.stop_requested())
        return true;
    try {
        std::rethrow_exception(error);
    } catch (const MeetingIsKeptOnDevice&) {
        return true;
    } catch (const CancellationError&) {
        return true;
    } catch (const UrlError& urlError) {
        return urlError.code() == UrlErrorCode::cancelled;
    } catch (...) {
        return false;
    }
}

// Runs a caller's main-thread action and waits for it even when the work is being cancelled: the
// caller hears that the stream was given up before it hears why.
void onMainAlways(const AIProviderSession& session, const CloudNoteWriter::Action& action) {
    if (!action)
        return;
    AIProviderSession uncancellable = session;
    uncancellable.stop = {};
    uncancellable.onMain([action] { action(); });
}

} // namespace

ProviderTarget CloudNoteEndpoint::target() const {
    ProviderTarget target;
    target.provider = provider;
    target.model = model;
    target.apiKey = apiKey;
    target.customBaseURL = customBaseURL;
    target.workspaceID = workspaceID;
    target.thinking = thinking;
    return target;
}

CloudNoteInput CloudNoteWriter::input(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                                      const std::optional<std::string>& rawNotesText,
                                      const WordFixLayer& layer, const std::optional<std::string>& namesLine,
                                      const std::optional<std::string>& profile,
                                      const std::optional<std::string>& noteLanguage,
                                      const std::optional<MeetingTemplate>& meetingTemplate, NoteStyle style,
                                      const std::optional<std::string>& promptAppendix) {
    TranscriptDocument fixed(transcript.meetingID, layer.segments(transcript.segments),
                             transcript.speakers());

    MarkedMoments::Split split;
    if (rawNotesText)
        split = MarkedMoments::split(
            RawNotesParser::parse(layer.note(*rawNotesText, WordFixUndo::Document::myNotes)));

    const auto sentences = TranscriptTurns::number(TranscriptNonSpeech::speechOnly(fixed.segments));
    const EnhancementPromptBuilder builder(EnhancementPromptBuilder::currentTimeZone(), namesLine);
    const std::string suffix = promptAppendix ? "\n\n" + *promptAppendix : std::string();

    CloudNoteInput input;
    input.structuredPrompt = builder.buildStructured(meeting, fixed, split.typed, sentences, profile,
                                                     meetingTemplate, noteLanguage, style) +
                             suffix;
    input.streamingPrompt = builder.buildStreaming(meeting, fixed, split.typed, sentences, profile,
                                                   meetingTemplate, noteLanguage, style) +
                            suffix;
    input.style = style;
    input.transcript = transcript;
    input.sentences = sentences;
    input.prep = meeting.prep;
    input.marks = std::move(split.marks);
    return input;
}

CloudNoteResult CloudNoteWriter::write(const Uuid& meetingID, const CloudNoteInput& input, bool keepingTopics,
                                       const CloudNoteEndpoint& endpoint,
                                       std::shared_ptr<const KeptMeetingLookup> lookup,
                                       const AIProviderSession& session, const Action& onFirstText,
                                       const MarkdownAction& onUpdate, const Action& onStreamAbandoned,
                                       const LogAction& log) {
    const auto& clock = SystemClock::shared();
    const auto started = clock.uptime();
    const auto target = endpoint.target();
    const std::string id = meetingID.uuidString();
    const std::string provider = providerWord(endpoint.provider);
    const std::string style(rawValue(input.style));
    const auto sentenceCount = std::to_string(input.sentences.size());
    const auto writeLine = [&log](const std::string& line) {
        if (log)
            log(line);
    };

    std::optional<StreamedNote> streamed;
    std::exception_ptr streamFailure;
    try {
        // The clearance lives for this attempt alone, so the structured attempt asks the gate again.
        const auto clearance = CloudAIGate::clear({meetingID}, lookup);
        streamed = Service::streamNote(*clearance, target, input.streamingPrompt, input.sentences, session,
                                       onFirstText, onUpdate);
    } catch (...) {
        streamFailure = std::current_exception();
    }
    if (streamed) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock.uptime() - started).count();
        writeLine("enhance result id=" + id + " provider=" + provider + " model=" + endpoint.loggedModel +
                  " path=stream style=" + style + " chars=" + std::to_string(streamed->receivedCharacters) +
                  " estimatedTokens=" + std::to_string(streamed->receivedCharacters / 4) + " sections=" +
                  std::to_string(MarkdownNoteParser::headingOutline(streamed->markdown).size()) +
                  " droppedUnresolved=" + std::to_string(streamed->droppedUnresolved) +
                  " sentences=" + sentenceCount + " ms=" + std::to_string(elapsed));
        return {finished(trimmedWhitespaceAndNewlines(streamed->markdown), input), true, streamed->citedIDs};
    }

    onMainAlways(session, onStreamAbandoned);
    if (endsTheWrite(streamFailure, session))
        std::rethrow_exception(streamFailure);
    writeLine("enhance stream fell back id=" + id + " provider=" + provider +
              " reason=" + fallbackReason(streamFailure));

    const auto clearance = CloudAIGate::clear({meetingID}, lookup);
    const auto onResponse = [=, sentences = input.sentences, loggedModel = endpoint.loggedModel,
                             replyProvider = endpoint.provider](const std::string& body) {
        const auto metadata = Service::responseMetadata(replyProvider, body);
        std::size_t topics = 0, points = 0, actions = 0;
        std::int64_t dropped = 0;
        try {
            const auto notes = Service::extractMeetingNotes(replyProvider, body);
            dropped = MeetingNotesComposer::composeWithDroppedCount(notes, sentences, keepingTopics)
                          .droppedUnresolved;
            topics = notes.topics.size();
            for (const auto& topic : notes.topics)
                points += topic.points.size();
            actions = notes.actions.size();
        } catch (...) {
            // An unreadable reply is reported by the request itself; the line shows zero counts.
        }
        if (log)
            log("enhance result id=" + id + " provider=" + provider + " model=" + loggedModel +
                " path=structured style=" + style + " stopReason=" + metadata.stopReason +
                " outputTokens=" + metadata.outputTokens + " topics=" + std::to_string(topics) +
                " points=" + std::to_string(points) + " actions=" + std::to_string(actions) +
                " droppedUnresolved=" + std::to_string(dropped) + " sentences=" + sentenceCount);
    };
    const auto notes =
        Service::enhanceStructured(*clearance, target, input.structuredPrompt, session, onResponse);
    const auto composed =
        MeetingNotesComposer::composeWithDroppedCount(notes, input.sentences, keepingTopics);
    const auto markdown = trimmedWhitespaceAndNewlines(composed.markdown);
    if (MeetingNotesComposer::shouldRejectEmptyResult(markdown,
                                                      static_cast<std::int64_t>(input.sentences.size())))
        throw AIEnhancementError::emptyComposedNote();
    return {finished(markdown, input), false, citedIDs(notes, input.sentences)};
}

std::optional<std::string> CloudNoteWriter::title(const Uuid& meetingID, const std::string& noteMarkdown,
                                                  const CloudNoteEndpoint& endpoint,
                                                  std::shared_ptr<const KeptMeetingLookup> lookup,
                                                  const AIProviderSession& session) {
    try {
        const auto clearance = CloudAIGate::clear({meetingID}, std::move(lookup));
        auto title = Service::generateTitle(*clearance, endpoint.target(), noteMarkdown, session);
        if (title.empty())
            return std::nullopt;
        return title;
    } catch (...) {
        return std::nullopt;
    }
}

std::string CloudNoteWriter::fallbackReason(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AIEnhancementError& failure) {
        switch (failure.which()) {
        case AIEnhancementError::Case::providerRefused:
            return "refused";
        case AIEnhancementError::Case::httpFailure:
            return "http" + std::to_string(failure.status());
        case AIEnhancementError::Case::unreadableResponse:
            return "streamCut";
        case AIEnhancementError::Case::emptyResponse:
            return "noNoteShape";
        default:
            return std::string(failure.caseName());
        }
    } catch (const UrlError& urlError) {
        return "url" + std::to_string(urlError.rawCode());
    } catch (...) {
    }
    return "other";
}

std::string CloudNoteWriter::finished(const std::string& markdown, const CloudNoteInput& input) {
    return PrepSection::finalize(MarkedMoments::appending(markdown, input.marks, input.transcript),
                                 input.prep);
}

std::set<std::int64_t> CloudNoteWriter::citedIDs(const MeetingNotes& notes,
                                                 const std::vector<NumberedSentence>& sentences) {
    std::set<std::int64_t> known;
    for (const auto& sentence : sentences)
        known.insert(sentence.id);
    std::set<std::int64_t> cited;
    const auto gather = [&](const std::vector<std::int64_t>& ids) {
        for (const auto id : ids)
            if (known.count(id))
                cited.insert(id);
    };
    const auto gatherPoint = [&](const MeetingNotesPoint& point) {
        gather(point.sourceIDs);
        for (const auto& detail : point.details)
            gather(detail.sourceIDs);
    };
    for (const auto& topic : notes.topics)
        for (const auto& point : topic.points)
            gatherPoint(point);
    for (const auto& decision : notes.decisions)
        gatherPoint(decision);
    for (const auto& question : notes.questions)
        gatherPoint(question);
    for (const auto& action : notes.actions)
        gather(action.sourceIDs);
    return cited;
}

} // namespace lumivane
