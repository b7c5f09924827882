#include "core/Ask/AskPromptComposition.h"

#include "core/Ask/AskContextBuilder.h"
#include "core/Ask/AskPromptBuilder.h"
#include "core/Processing/EnhancementPromptBuilder.h"
#include "core/base/Text.h"
#include "core/text/UnicodeText.h"

namespace lumivane {

namespace {

// The older rules come out wherever the builders (or quoted material) put them; the current rules
// and the language instruction go once at the very end.
std::string finished(const std::string& base, const std::optional<std::string>& noteLanguage) {
    const std::string without = text::replacingAll(base, AskPromptBuilder::evidenceInstructions(), "");
    return trimmedWhitespaceAndNewlines(without) + "\n\n" + AskPromptComposition::evidenceInstruction() +
           EnhancementPromptBuilder::noteLanguageInstructions(noteLanguage);
}

} // namespace

const std::string& AskPromptComposition::evidenceInstruction() {
    static const std::string text = AskPromptBuilder::evidenceInstructions() +
                                    "\nNever invent a timecode. If no transcript line supports a point, say so "
                                    "without an anchor.";
    return text;
}

MeetingPlaybook AskPromptComposition::askPlaybook(const std::string& id, const std::string& promptBody) {
    return MeetingPlaybook::make(id, "Ask", "", PlaybookCategory::afterMeeting, promptBody, std::nullopt, std::nullopt,
                                 PlaybookEngine::automatic, std::nullopt, std::nullopt, false);
}

std::optional<std::string> AskPromptComposition::transcriptText(const std::vector<TranscriptSegment>& segments) {
    if (segments.empty()) return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i) text += "\n";
        text += AskContextBuilder::transcriptLine(segments[i]);
    }
    return text;
}

std::string AskPromptComposition::acrossMeetings(const std::string& question, const std::string& context,
                                                 const std::optional<std::string>& profile,
                                                 const std::optional<std::string>& noteLanguage) {
    return finished(AskPromptBuilder::acrossMeetings(question, context, profile), noteLanguage);
}

std::string AskPromptComposition::meeting(const std::string& question, const std::string& title,
                                          const std::optional<std::string>& note,
                                          const std::vector<TranscriptSegment>& segments,
                                          const std::optional<std::string>& profile,
                                          const std::optional<std::string>& noteLanguage) {
    const std::string body =
        question + AskPromptBuilder::profileContext(profile) + "\n\n" + AskPromptBuilder::evidenceInstructions();
    return finished(composePlaybookPrompt(askPlaybook("note-ask", body), title, note, transcriptText(segments)),
                    noteLanguage);
}

std::string AskPromptComposition::liveAsk(const std::string& question, const std::string& meetingTitle,
                                          const std::string& scratchDraft,
                                          const std::vector<TranscriptSegment>& segments,
                                          const std::optional<std::string>& profile,
                                          const std::optional<std::string>& noteLanguage) {
    const std::string body = question + AskPromptBuilder::profileContext(profile);
    const std::optional<std::string> note = scratchDraft.empty() ? std::nullopt : std::optional(scratchDraft);
    return finished(composePlaybookPrompt(askPlaybook("live-ask", body), meetingTitle, note, transcriptText(segments)),
                    noteLanguage);
}

std::string AskPromptComposition::playbook(const MeetingPlaybook& playbook, const std::string& meetingTitle,
                                           const std::optional<std::string>& noteMarkdown,
                                           const std::optional<std::string>& transcriptText,
                                           const std::optional<std::string>& profile,
                                           const std::optional<std::string>& noteLanguage) {
    MeetingPlaybook withProfile = playbook;
    withProfile.promptBody += AskPromptBuilder::profileContext(profile);
    return finished(composePlaybookPrompt(withProfile, meetingTitle, noteMarkdown, transcriptText), noteLanguage);
}

std::string AskPromptComposition::copiedPlaybook(const MeetingPlaybook& playbook, const std::string& meetingTitle,
                                                 const std::optional<std::string>& note,
                                                 const std::vector<TranscriptSegment>& segments,
                                                 const std::optional<std::string>& profile,
                                                 const std::optional<std::string>& noteLanguage) {
    return AskPromptComposition::playbook(playbook, meetingTitle, note, transcriptText(segments), profile,
                                          noteLanguage);
}

std::string AskPromptComposition::copiedAcrossMeetings(const MeetingPlaybook& playbook, const std::string& context,
                                                       const std::optional<std::string>& profile,
                                                       const std::optional<std::string>& noteLanguage) {
    const std::string evidence = context.empty() ? "No matching meeting material is available yet." : context;
    return finished(AskPromptBuilder::acrossMeetings(playbook.promptBody, evidence, profile), noteLanguage);
}

} // namespace lumivane
