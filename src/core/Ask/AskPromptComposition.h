#pragma once

#include "core/Models/TranscriptDocument.h"
#include "core/Templates/MeetingPlaybook.h"

#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The final prompts sent to an online model for Asks and playbook runs. The older builders lay out
// question, meeting and evidence; every prompt then ends with the current evidence rules, once, and
// the note-language instruction. The answer views rely on the rules' timecode form.
struct AskPromptComposition {
    // The older rules followed by the rule against invented timecodes.
    static const std::string& evidenceInstruction();

    static std::string acrossMeetings(const std::string& question, const std::string& context,
                                      const std::optional<std::string>& profile,
                                      const std::optional<std::string>& noteLanguage);
    static std::string meeting(const std::string& question, const std::string& title,
                               const std::optional<std::string>& note, const std::vector<TranscriptSegment>& segments,
                               const std::optional<std::string>& profile,
                               const std::optional<std::string>& noteLanguage);
    static std::string liveAsk(const std::string& question, const std::string& meetingTitle,
                               const std::string& scratchDraft, const std::vector<TranscriptSegment>& segments,
                               const std::optional<std::string>& profile,
                               const std::optional<std::string>& noteLanguage);
    static std::string playbook(const MeetingPlaybook& playbook, const std::string& meetingTitle,
                                const std::optional<std::string>& noteMarkdown,
                                const std::optional<std::string>& transcriptText,
                                const std::optional<std::string>& profile,
                                const std::optional<std::string>& noteLanguage);
    static std::string copiedPlaybook(const MeetingPlaybook& playbook, const std::string& meetingTitle,
                                      const std::optional<std::string>& note,
                                      const std::vector<TranscriptSegment>& segments,
                                      const std::optional<std::string>& profile,
                                      const std::optional<std::string>& noteLanguage);
    static std::string copiedAcrossMeetings(const MeetingPlaybook& playbook, const std::string& context,
                                            const std::optional<std::string>& profile,
                                            const std::optional<std::string>& noteLanguage);
    // "[HH:MM:SS Speaker] text" per line, joined with line breaks; nothing without lines.
    static std::optional<std::string> transcriptText(const std::vector<TranscriptSegment>& segments);

    // The one-meeting Ask's stand-in playbook ("note-ask") and the live Ask's ("live-ask").
    static MeetingPlaybook askPlaybook(const std::string& id, const std::string& promptBody);
};

} // namespace lumivane
