#include "core/Processing/EnhancementPromptBuilder.h"

#include "core/Library/MeetingLanguage.h"
#include "core/Processing/NoteInstructions.h"
#include "core/Processing/TypedNoteWeaving.h"
#include "core/Templates/MeetingTemplateCatalog.h"
#include "core/Templates/PrepSection.h"
#include "core/Transcription/Timecode.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/Transcripts/TranscriptTurns.h"
#include "core/text/UnicodeText.h"

#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace lumivane {

namespace {

constexpr std::string_view requestHeading = "# Lumivane enhancement request\n\n## System instructions\n\n";

std::string captureModeText(MeetingCaptureMode mode) {
    return mode == MeetingCaptureMode::inPerson ? "In person" : "Call";
}

std::string orderedSections(const std::vector<std::string>& sections) {
    std::vector<std::string> lines;
    lines.reserve(sections.size());
    for (const auto& section : sections)
        lines.push_back("- " + section);
    return text::joined(lines, "\n");
}

// The template a prompt names: the one passed in, else the meeting's built-in, else General.
MeetingTemplate resolvedTemplate(const MeetingMetadata& meeting,
                                 const std::optional<MeetingTemplate>& given) {
    return given ? *given : MeetingTemplateCatalog::resolving(meeting.templateID);
}

std::string trimmedOfSpacesAndLineEnds(const std::string& value) {
    const auto first = value.find_first_not_of(" \t\n\r");
    if (first == std::string::npos)
        return {};
    return value.substr(first, value.find_last_not_of(" \t\n\r") - first + 1);
}

std::string templateLines(const MeetingTemplate& shown, const std::vector<std::string>& sections) {
    return "## Template\n\n- Name: " + shown.displayName + "\n- Guidance: " + shown.promptGuidance +
           "\n\n### Ordered sections\n\n" + orderedSections(sections);
}

} // namespace

EnhancementPromptBuilder::EnhancementPromptBuilder(std::string timeZone, std::optional<std::string> namesLine)
    : timeZone(std::move(timeZone)), namesLine(std::move(namesLine)) {}

EnhancementPromptBuilder::EnhancementPromptBuilder()
    : EnhancementPromptBuilder(currentTimeZone(), std::nullopt) {}

std::string EnhancementPromptBuilder::currentTimeZone() {
    // Detected afresh each time: ICU's cached default would miss a later change of TZ.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (zone)
        zone->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out.empty() ? std::string("UTC") : out;
}

std::string EnhancementPromptBuilder::dateText(Instant date, const std::string& timeZone) {
    const std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kLong, icu::DateFormat::kShort, icu::Locale("en_US_POSIX")));
    if (!formatter)
        return {};
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    icu::UnicodeString formatted;
    formatter->format(date.secondsSince1970() * 1000.0, formatted);
    std::string out;
    formatted.toUTF8String(out);
    return out;
}

std::string EnhancementPromptBuilder::formattedRawNotes(const std::vector<RawNote>& rawNotes,
                                                        const std::vector<NumberedSentence>* sentences) {
    if (rawNotes.empty())
        return "(none - produce the note from the transcript and template)";
    std::vector<std::string> lines;
    lines.reserve(rawNotes.size());
    for (const auto& note : rawNotes)
        lines.push_back(sentences ? TypedNoteWeaving::promptLineWithTurns(note, *sentences)
                                  : TypedNoteWeaving::promptLine(note));
    return text::joined(lines, "\n");
}

std::string EnhancementPromptBuilder::build(const MeetingMetadata& meeting,
                                            const TranscriptDocument& transcript,
                                            const std::vector<RawNote>& rawNotes,
                                            const std::optional<std::vector<std::string>>& templateSections,
                                            const std::optional<std::string>& profile,
                                            const std::optional<std::string>& noteLanguage) const {
    const auto shown = resolvedTemplate(meeting, std::nullopt);
    const auto speech = TranscriptNonSpeech::speechOnly(transcript.segments);

    std::string system = NoteInstructions::markdownNoteInstructions() + NoteInstructions::speakerLabelRule();
    if (!rawNotes.empty())
        system += NoteInstructions::typedNotesParagraph();
    system += profileInstructions(profile) +
              noteLanguageInstructions(MeetingLanguage::promptLanguage(noteLanguage, speech)) +
              namesInstructions(namesLine) + PrepSection::promptInstructions(meeting.prep);

    std::string prompt(requestHeading);
    prompt += system;
    prompt += "\n\n## Meeting\n\n- Title: " + meeting.title +
              "\n- Date: " + dateText(meeting.startedAt, timeZone) +
              "\n- Capture mode: " + captureModeText(meeting.captureMode) + "\n\n";
    prompt += templateLines(shown, templateSections ? *templateSections : shown.sections);
    prompt += "\n\n## Raw notes\n\n" + formattedRawNotes(rawNotes, nullptr) + "\n\n## Transcript\n\n";
    for (std::size_t i = 0; i < speech.size(); ++i) {
        if (i > 0)
            prompt += '\n';
        prompt += "[" + Timecode::format(speech[i].startMilliseconds) + " " + speech[i].speaker + "] " +
                  speech[i].text;
    }
    return prompt;
}

std::string EnhancementPromptBuilder::buildNumbered(
    const MeetingMetadata& meeting, const TranscriptDocument& transcript,
    const std::vector<RawNote>& rawNotes, const std::optional<std::vector<NumberedSentence>>& sentences,
    const std::optional<std::string>& profile, const std::optional<MeetingTemplate>& meetingTemplate,
    const std::optional<std::string>& noteLanguage, const std::string& instructions,
    std::string_view ownPlace) const {
    const auto shown = resolvedTemplate(meeting, meetingTemplate);
    const auto speech = TranscriptNonSpeech::speechOnly(transcript.segments);
    const auto turns = sentences ? *sentences : TranscriptTurns::number(speech);

    std::string system = instructions;
    if (!rawNotes.empty())
        system += NoteInstructions::typedNotesParagraph();
    system += templateShapeInstructions(meetingTemplate, ownPlace) + profileInstructions(profile) +
              noteLanguageInstructions(MeetingLanguage::promptLanguage(noteLanguage, speech)) +
              namesInstructions(namesLine) + PrepSection::promptInstructions(meeting.prep);

    std::string prompt(requestHeading);
    prompt += system;
    prompt += "\n\n## Meeting\n\n- Title: " + meeting.title +
              "\n- Date: " + dateText(meeting.startedAt, timeZone) +
              "\n- Capture mode: " + captureModeText(meeting.captureMode) + "\n\n";
    prompt += templateLines(shown, shown.sections);
    prompt +=
        "\n\n## Raw notes\n\n" + formattedRawNotes(rawNotes, &turns) + "\n\n## Numbered transcript turns\n\n";
    for (std::size_t i = 0; i < turns.size(); ++i) {
        if (i > 0)
            prompt += '\n';
        prompt += TranscriptTurns::line(turns[i]);
    }
    return prompt;
}

std::string EnhancementPromptBuilder::buildStructured(
    const MeetingMetadata& meeting, const TranscriptDocument& transcript,
    const std::vector<RawNote>& rawNotes, const std::optional<std::vector<NumberedSentence>>& sentences,
    const std::optional<std::string>& profile, const std::optional<MeetingTemplate>& meetingTemplate,
    const std::optional<std::string>& noteLanguage, NoteStyle style) const {
    return buildNumbered(meeting, transcript, rawNotes, sentences, profile, meetingTemplate, noteLanguage,
                         structuredInstructions(style), "fields");
}

std::string EnhancementPromptBuilder::buildStreaming(
    const MeetingMetadata& meeting, const TranscriptDocument& transcript,
    const std::vector<RawNote>& rawNotes, const std::optional<std::vector<NumberedSentence>>& sentences,
    const std::optional<std::string>& profile, const std::optional<MeetingTemplate>& meetingTemplate,
    const std::optional<std::string>& noteLanguage, NoteStyle style) const {
    return buildNumbered(meeting, transcript, rawNotes, sentences, profile, meetingTemplate, noteLanguage,
                         streamingInstructions(style), "sections");
}

StablePrompt EnhancementPromptBuilder::buildStreamingStable(
    const MeetingMetadata& meeting, const std::vector<NumberedSentence>& turns, const std::string& who,
    const std::vector<RawNote>& rawNotes, const std::optional<std::string>& profile,
    const std::optional<MeetingTemplate>& meetingTemplate, const std::optional<std::string>& noteLanguage,
    NoteStyle style) const {
    const auto shown = resolvedTemplate(meeting, meetingTemplate);

    // Only what grows while the meeting runs goes in the head, so a primed prefix stays valid.
    std::string head(requestHeading);
    head += streamingInstructions(style) + "\n\n";
    head += templateLines(shown, shown.sections);
    head += "\n\n## Numbered transcript turns\n\n";
    for (const auto& turn : turns)
        head += TranscriptTurns::line(turn) + "\n";

    std::string more;
    if (!rawNotes.empty())
        more += NoteInstructions::typedNotesParagraph();
    more += templateShapeInstructions(meetingTemplate, "sections") + profileInstructions(profile) +
            noteLanguageInstructions(noteLanguage) + namesInstructions(namesLine) +
            PrepSection::promptInstructions(meeting.prep);
    more = trimmedOfSpacesAndLineEnds(more);

    std::string tail = "\n## Meeting\n\n- Title: " + meeting.title +
                       "\n- Date: " + dateText(meeting.startedAt, timeZone) +
                       "\n- Capture mode: " + captureModeText(meeting.captureMode) + "\n\n";
    if (!who.empty())
        tail += who + "\n\n";
    tail += "## Raw notes\n\n" + formattedRawNotes(rawNotes, &turns) + "\n\n";
    if (!more.empty())
        tail += "## More instructions\n\n" + more + "\n\n";
    tail += "## Your task\n\nWrite the note now, following the system instructions at the top.";
    return StablePrompt{std::move(head), std::move(tail)};
}

const std::string& EnhancementPromptBuilder::noOwner() {
    return NoteInstructions::noOwner();
}
const std::string& EnhancementPromptBuilder::speakerLabelRule() {
    return NoteInstructions::speakerLabelRule();
}
const std::string& EnhancementPromptBuilder::noteEvidenceRules() {
    return NoteInstructions::noteEvidenceRules();
}
const std::string& EnhancementPromptBuilder::streamingShape() {
    return NoteInstructions::streamingShape();
}
const std::set<std::string>& EnhancementPromptBuilder::sectionsWithTheirOwnField() {
    return NoteInstructions::sectionsWithTheirOwnField();
}
std::string EnhancementPromptBuilder::structuredInstructions(NoteStyle style) {
    return NoteInstructions::structuredInstructions(style);
}
std::string EnhancementPromptBuilder::streamingInstructions(NoteStyle style) {
    return NoteInstructions::streamingInstructions(style);
}
std::string
EnhancementPromptBuilder::templateShapeInstructions(const std::optional<MeetingTemplate>& meetingTemplate,
                                                    std::string_view ownPlace) {
    if (!meetingTemplate)
        return {};
    return NoteInstructions::templateShapeInstructions(meetingTemplate->displayName,
                                                       meetingTemplate->sections, ownPlace);
}
std::string EnhancementPromptBuilder::profileInstructions(const std::optional<std::string>& profile) {
    return NoteInstructions::profileInstructions(profile);
}
std::optional<std::string> EnhancementPromptBuilder::ownerFirstName(std::string_view profile) {
    return NoteInstructions::ownerFirstName(profile);
}
std::string EnhancementPromptBuilder::ownerNameInstruction(std::string_view profile) {
    return NoteInstructions::ownerNameInstruction(profile);
}
std::string EnhancementPromptBuilder::noteLanguageInstructions(const std::optional<std::string>& language) {
    return NoteInstructions::noteLanguageInstructions(language);
}
std::string EnhancementPromptBuilder::namesInstructions(const std::optional<std::string>& namesLine) {
    return NoteInstructions::namesInstructions(namesLine);
}

} // namespace lumivane
