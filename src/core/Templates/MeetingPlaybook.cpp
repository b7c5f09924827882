#include "core/Templates/MeetingPlaybook.h"

namespace lumivane {

MeetingPlaybook MeetingPlaybook::make(std::string id, std::string name, std::string summary, PlaybookCategory category,
                                      std::string promptBody, std::optional<PlaybookMoment> moment,
                                      std::optional<PlaybookReads> reads, PlaybookEngine engine,
                                      std::optional<Instant> createdAt, std::optional<Instant> updatedAt,
                                      bool prefersThisDevice) {
    const bool across = category == PlaybookCategory::acrossMeetings;
    MeetingPlaybook playbook;
    playbook.id = std::move(id);
    playbook.name = std::move(name);
    playbook.summary = std::move(summary);
    playbook.category = category;
    playbook.promptBody = std::move(promptBody);
    playbook.moment = moment.value_or(across ? PlaybookMoment::across : PlaybookMoment::after);
    playbook.reads = reads.value_or(across ? PlaybookReads::all : PlaybookReads::meeting);
    playbook.engine = engine;
    playbook.createdAt = createdAt;
    playbook.updatedAt = updatedAt;
    playbook.prefersThisDevice = prefersThisDevice;
    return playbook;
}

std::string composePlaybookPrompt(const MeetingPlaybook& playbook, const std::string& meetingTitle,
                                  const std::optional<std::string>& noteMarkdown,
                                  const std::optional<std::string>& transcriptText) {
    if (!noteMarkdown && !transcriptText) return playbook.promptBody + "\n\nNo meeting material is available yet.";
    std::string prompt = playbook.promptBody + "\n\n--- MEETING: " + meetingTitle;
    if (noteMarkdown) prompt += "\n\n--- NOTE ---\n" + *noteMarkdown;
    if (transcriptText) prompt += "\n\n--- TRANSCRIPT ---\n" + *transcriptText;
    return prompt;
}

} // namespace lumivane
