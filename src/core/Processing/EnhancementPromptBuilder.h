#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/Models/RawNote.h"
#include "core/Models/TranscriptDocument.h"
#include "core/OnDeviceNotes/NumberedSentence.h"
#include "core/Processing/NoteStyle.h"
#include "core/Processing/StablePrompt.h"
#include "core/Templates/MeetingTemplate.h"
#include "core/base/Instant.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Assembles the whole prompt that asks a language model to write the note of one meeting, in the
// layouts the writers read: Markdown with timecodes (`build`, also saved for the copy-prompt action),
// structured output citing numbered turns, streamed Markdown lines, and the streamed form split for a
// warm local model. Pure: a builder is an immutable value any thread may share.
struct EnhancementPromptBuilder {
    // IANA zone the meeting date is written in.
    std::string timeZone;
    // The word book's "Names and terms: ..." line.
    std::optional<std::string> namesLine;

    EnhancementPromptBuilder(std::string timeZone, std::optional<std::string> namesLine);
    // In the process's current time zone, without names.
    EnhancementPromptBuilder();

    // The process's current time zone (TZ or the system setting), as an IANA id.
    static std::string currentTimeZone();

    // `templateSections` replaces the sections of the meeting's template when given.
    std::string build(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                      const std::vector<RawNote>& rawNotes,
                      const std::optional<std::vector<std::string>>& templateSections,
                      const std::optional<std::string>& profile,
                      const std::optional<std::string>& noteLanguage) const;

    // Without `sentences` the speech of the transcript is numbered in turns. Only a `meetingTemplate`
    // passed in adds the template-shape paragraph.
    std::string buildStructured(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                                const std::vector<RawNote>& rawNotes,
                                const std::optional<std::vector<NumberedSentence>>& sentences,
                                const std::optional<std::string>& profile,
                                const std::optional<MeetingTemplate>& meetingTemplate,
                                const std::optional<std::string>& noteLanguage, NoteStyle style) const;
    std::string buildStreaming(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                               const std::vector<RawNote>& rawNotes,
                               const std::optional<std::vector<NumberedSentence>>& sentences,
                               const std::optional<std::string>& profile,
                               const std::optional<MeetingTemplate>& meetingTemplate,
                               const std::optional<std::string>& noteLanguage, NoteStyle style) const;

    // `who` is a line about who spoke, or empty. The note language is taken as given, never guessed.
    StablePrompt buildStreamingStable(const MeetingMetadata& meeting,
                                      const std::vector<NumberedSentence>& turns, const std::string& who,
                                      const std::vector<RawNote>& rawNotes,
                                      const std::optional<std::string>& profile,
                                      const std::optional<MeetingTemplate>& meetingTemplate,
                                      const std::optional<std::string>& noteLanguage, NoteStyle style) const;

    // The fixed instruction texts and the paragraphs made from the user's settings; every non-empty
    // paragraph begins with two line breaks.
    static const std::string& noOwner();
    static const std::string& speakerLabelRule();
    static const std::string& noteEvidenceRules();
    static const std::string& streamingShape();
    // Compared in lower case.
    static const std::set<std::string>& sectionsWithTheirOwnField();
    static std::string structuredInstructions(NoteStyle style);
    static std::string streamingInstructions(NoteStyle style);
    // `ownPlace` names where decisions and next steps go: "fields" or "sections".
    static std::string templateShapeInstructions(const std::optional<MeetingTemplate>& meetingTemplate,
                                                 std::string_view ownPlace);
    static std::string profileInstructions(const std::optional<std::string>& profile);
    static std::optional<std::string> ownerFirstName(std::string_view profile);
    static std::string ownerNameInstruction(std::string_view profile);
    static std::string noteLanguageInstructions(const std::optional<std::string>& language);
    static std::string namesInstructions(const std::optional<std::string>& namesLine);

private:
    static std::string dateText(Instant date, const std::string& timeZone);
    static std::string formattedRawNotes(const std::vector<RawNote>& rawNotes,
                                         const std::vector<NumberedSentence>* sentences);
    std::string buildNumbered(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                              const std::vector<RawNote>& rawNotes,
                              const std::optional<std::vector<NumberedSentence>>& sentences,
                              const std::optional<std::string>& profile,
                              const std::optional<MeetingTemplate>& meetingTemplate,
                              const std::optional<std::string>& noteLanguage, const std::string& instructions,
                              std::string_view ownPlace) const;
};

} // namespace lumivane
