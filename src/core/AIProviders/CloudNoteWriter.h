#pragma once

#include "core/AIProviders/AIProviderSession.h"
#include "core/AIProviders/EnhancementProvider.h"
#include "core/KeepOnDevice/KeptMeetingLookup.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Models/RawNote.h"
#include "core/Models/TranscriptDocument.h"
#include "core/OnDeviceNotes/NumberedSentence.h"
#include "core/Processing/MeetingNotes.h"
#include "core/Processing/NoteStyle.h"
#include "core/Templates/MeetingPrep.h"
#include "core/Templates/MeetingTemplate.h"
#include "core/base/Uuid.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

class WordFixLayer;

// Everything a cloud note request needs from one meeting.
struct CloudNoteInput {
    std::string structuredPrompt;
    std::string streamingPrompt;
    NoteStyle style = NoteStyle::standard;
    // As passed in, without word fixes: the marked moments quote its lines.
    TranscriptDocument transcript;
    // The numbered turns both prompts show and the note cites.
    std::vector<NumberedSentence> sentences;
    std::optional<MeetingPrep> prep;
    std::vector<RawNote> marks;
};

// The provider, model and key a note is written with.
struct CloudNoteEndpoint {
    EnhancementProvider provider = EnhancementProvider::openAI;
    std::string model;
    std::string apiKey;
    std::optional<std::string> customBaseURL;
    std::optional<std::string> workspaceID;
    bool thinking = false;
    // The model as diagnostic lines name it; never sent.
    std::string loggedModel;

    ProviderTarget target() const;
};

struct CloudNoteResult {
    std::string markdown;
    // Whether the note came from the streamed request rather than the structured one.
    bool streamed = false;
    std::set<std::int64_t> citedIDs;

    bool operator==(const CloudNoteResult&) const = default;
};

// Writes one meeting's note with the user's cloud model and key: streamed first, shown while it grows,
// and once more as structured fields when the stream fails for any reason but a kept meeting or a
// cancellation. Every attempt passes the cloud AI gate afresh.
struct CloudNoteWriter {
    using Action = std::function<void()>;
    using MarkdownAction = std::function<void(const std::string& visibleMarkdown)>;
    // Receives diagnostic lines, from any thread. They never hold the key or meeting text.
    using LogAction = std::function<void(const std::string& line)>;

    static CloudNoteInput input(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                                const std::optional<std::string>& rawNotesText, const WordFixLayer& layer,
                                const std::optional<std::string>& namesLine,
                                const std::optional<std::string>& profile,
                                const std::optional<std::string>& noteLanguage,
                                const std::optional<MeetingTemplate>& meetingTemplate, NoteStyle style,
                                const std::optional<std::string>& promptAppendix = std::nullopt);

    // Blocks until the note is written; run it off the main thread. `onFirstText`, `onUpdate` and
    // `onStreamAbandoned` run on the session's main executor. Throws MeetingIsKeptOnDevice when the gate
    // refuses, CancellationError (or a cancelled UrlError) when stopped, and the structured request's
    // errors, all free of the key.
    static CloudNoteResult write(const Uuid& meetingID, const CloudNoteInput& input, bool keepingTopics,
                                 const CloudNoteEndpoint& endpoint,
                                 std::shared_ptr<const KeptMeetingLookup> lookup,
                                 const AIProviderSession& session, const Action& onFirstText,
                                 const MarkdownAction& onUpdate, const Action& onStreamAbandoned,
                                 const LogAction& log);

    // A short title for a written note; nothing when the meeting may not be sent, the note has too few
    // words or the request fails.
    static std::optional<std::string> title(const Uuid& meetingID, const std::string& noteMarkdown,
                                            const CloudNoteEndpoint& endpoint,
                                            std::shared_ptr<const KeptMeetingLookup> lookup,
                                            const AIProviderSession& session);

    // The short reason word of a failure, as diagnostic lines write it ("http429", "streamCut", "url-1001").
    static std::string fallbackReason(std::exception_ptr error);
    // The note with the marked-moments section and then the prep section added.
    static std::string finished(const std::string& markdown, const CloudNoteInput& input);
    // The sentence ids the notes cite that name an input sentence.
    static std::set<std::int64_t> citedIDs(const MeetingNotes& notes,
                                           const std::vector<NumberedSentence>& sentences);
};

} // namespace lumivane
