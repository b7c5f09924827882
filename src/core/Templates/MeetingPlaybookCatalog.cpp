#include "core/Templates/MeetingPlaybookCatalog.h"

namespace lumivane {

namespace {

MeetingPlaybook builtIn(std::string id, std::string name, std::string summary, PlaybookCategory category,
                        PlaybookMoment moment, PlaybookReads reads, std::string promptBody) {
    return MeetingPlaybook::make(std::move(id), std::move(name), std::move(summary), category, std::move(promptBody),
                                 moment, reads, PlaybookEngine::automatic, std::nullopt, std::nullopt, false);
}

} // namespace

const MeetingPlaybook& MeetingPlaybookCatalog::whatDidIMiss() {
    static const MeetingPlaybook playbook = builtIn(
        "what-did-i-miss", "What did I miss", "Catch up fast on this conversation.", PlaybookCategory::afterMeeting,
        PlaybookMoment::during, PlaybookReads::live,
        "From the transcript below, summarize the conversation as a catch-up: main topics in order, the moments where "
        "decisions happened with their timestamps, and anything that needs my response.");
    return playbook;
}

const MeetingPlaybook& MeetingPlaybookCatalog::explainTerm() {
    static const MeetingPlaybook playbook = builtIn(
        "explain-term", "Explain a term just said", "Plain words for a name or term someone just used.",
        PlaybookCategory::afterMeeting, PlaybookMoment::during, PlaybookReads::live,
        "You are a patient colleague who explains jargon in plain words.\n"
        "Find the term, acronym or name that was said most recently in the transcript below and that a newcomer might "
        "not know. Explain it in at most two sentences. Say first how the people in this meeting used it. Then give "
        "its general meaning, and label that part \"General meaning\" because the meeting did not say it. If the Words "
        "list below holds the term, use that spelling. If several terms came up, explain up to three, newest first.\n"
        "Format: the term in bold, a dash, then the explanation.\n"
        "Example: \"**SOC 2** - Imke said they need it before the enterprise deal closes. General meaning: a security "
        "audit report that buyers ask for.\"");
    return playbook;
}

const MeetingPlaybook& MeetingPlaybookCatalog::turnIntoTask() {
    static const MeetingPlaybook playbook = builtIn(
        "turn-into-task", "Turn this into a task", "The latest request or decision, written as a task.",
        PlaybookCategory::afterMeeting, PlaybookMoment::during, PlaybookReads::live,
        "You are an assistant who writes clear, small tasks.\n"
        "From the last few minutes of the transcript below, turn the most recent commitment, request or decision into "
        "one task. Use only what was said. If nothing in those minutes is a task, say so in one line.\n"
        "Format: five short lines named Task (a verb phrase), Owner (the person named, \"me\" if I said it, or \"not "
        "said\"), By (a date only if stated, otherwise \"not said\"), Why (a few words) and Said at (the transcript "
        "timestamp).\n"
        "Example: \"Task: Send the revised pricing page to Corwin / Owner: me / By: Friday / Why: he needs it before "
        "the board call / Said at: 00:23:40\"");
    return playbook;
}

const MeetingPlaybook& MeetingPlaybookCatalog::allOpenTodos() {
    static const MeetingPlaybook playbook = builtIn(
        "all-open-todos", "All my open to-dos", "Every unticked to-do from your notes, grouped.",
        PlaybookCategory::acrossMeetings, PlaybookMoment::across, PlaybookReads::all,
        "You are an assistant who gathers loose to-dos into one clear list.\n"
        "From the notes below, list every to-do that is not ticked. Group them by who it is for: me first, then each "
        "other person by name, then \"Not said\". Merge a to-do that appears twice. Use only the material.\n"
        "Format: grouped bullets. Each bullet is the task, the date if stated, and the meeting or note it came from in "
        "brackets.\n"
        "Example: \"Me: - Send the revised pricing page by Friday [Planning sync]\"");
    return playbook;
}

} // namespace lumivane
