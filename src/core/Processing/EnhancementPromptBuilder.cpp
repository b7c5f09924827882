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

// The meeting's facts, closed by a blank line.
std::string meetingLines(const MeetingMetadata& meeting, const std::string& date) {
    return "## Meeting\n\n- Title: " + meeting.title + "\n- Date: " + date +
           "\n- Capture mode: " + captureModeText(meeting.captureMode) + "\n\n";
}

// The paragraphs drawn from the typed notes and the user's settings, in their fixed order; each
// non-empty one begins with two line breaks.
std::string settingsParagraphs(const MeetingMetadata& meeting, const std::vector<RawNote>& rawNotes,
                               const std::string& templateShape, const std::optional<std::string>& profile,
                               const std::optional<std::string>& language,
                               const std::optional<std::string>& namesLine) {
    std::string text = rawNotes.empty() ? std::string() : NoteInstructions::typedNotesParagraph();
    return text + templateShape + EnhancementPromptBuilder::profileInstructions(profile) +
           EnhancementPromptBuilder::noteLanguageInstructions(language) +
           EnhancementPromptBuilder::namesInstructions(namesLine) + PrepSection::promptInstructions(meeting.prep);
}

std::string numberedLines(const std::vector<NumberedSentence>& turns) {
    std::vector<std::string> lines;
    lines.reserve(turns.size());
    for (const auto& turn : turns)
        lines.push_back(TranscriptTurns::line(turn));
    return text::joined(lines, "\n");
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

    std::vector<std::string> lines;
    lines.reserve(speech.size());
    for (const auto& segment : speech)
        lines.push_back("[" + Timecode::format(segment.startMilliseconds) + " " + segment.speaker + "] " + segment.text);

    std::string prompt(requestHeading);
    prompt += NoteInstructions::markdownNoteInstructions() + NoteInstructions::speakerLabelRule();
    prompt += settingsParagraphs(meeting, rawNotes, "", profile, MeetingLanguage::promptLanguage(noteLanguage, speech),
                                 namesLine);
    prompt += "\n\n" + meetingLines(meeting, dateText(meeting.startedAt, timeZone));
    prompt += templateLines(shown, templateSections ? *templateSections : shown.sections);
    prompt += "\n\n## Raw notes\n\n" + formattedRawNotes(rawNotes, nullptr) + "\n\n## Transcript\n\n";
    prompt += text::joined(lines, "\n");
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

    std::string prompt(requestHeading);
    prompt += instructions;
    prompt += settingsParagraphs(meeting, rawNotes, templateShapeInstructions(meetingTemplate, ownPlace), profile,
                                 MeetingLanguage::promptLanguage(noteLanguage, speech), namesLine);
    prompt += "\n\n" + meetingLines(meeting, dateText(meeting.startedAt, timeZone));
    prompt += templateLines(shown, shown.sections);
    prompt +=
        "\n\n## Raw notes\n\n" + formattedRawNotes(rawNotes, &turns) + "\n\n## Numbered transcript turns\n\n";
    prompt += numberedLines(turns);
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
    if (!turns.empty())
        head += numberedLines(turns) + "\n";

    const auto more = trimmedOfSpacesAndLineEnds(settingsParagraphs(
        meeting, rawNotes, templateShapeInstructions(meetingTemplate, "sections"), profile, noteLanguage, namesLine));

    std::string tail = "\n" + meetingLines(meeting, dateText(meeting.startedAt, timeZone));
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
