#include "core/Templates/MeetingTemplateCatalog.h"

namespace lumivane {

namespace MeetingTemplateCatalog {

namespace {

MeetingTemplate builtIn(std::string id, std::string displayName, std::vector<std::string> sections,
                        std::string guidance, std::vector<PrepQuestion> before) {
    return MeetingTemplate{std::move(id),       std::move(displayName), std::move(sections),
                           std::move(guidance), std::move(before),      std::nullopt,
                           std::nullopt};
}

} // namespace

const MeetingTemplate& general() {
    static const auto value =
        builtIn("general", "General", {"Context", "Discussion", "Decisions", "Next steps"},
                "Prioritize the central discussion, concrete decisions, and clearly owned follow-ups.",
                {{"general.goal", "Goal"},
                 {"general.questions", "Questions to ask"},
                 {"general.decide", "What needs to be decided"}});
    return value;
}

const MeetingTemplate& oneOnOne() {
    static const auto value = builtIn(
        "one-on-one", "1:1",
        {"Check-in", "Updates", "Feedback", "Growth and support", "Decisions", "Next steps"},
        "Preserve candid context while emphasizing feedback, support needed, commitments, and follow-ups.",
        {{"one-on-one.raise", "What I want to raise"},
         {"one-on-one.ask", "What I want to ask"},
         {"one-on-one.followups", "Follow-ups from last time"}});
    return value;
}

const MeetingTemplate& standup() {
    static const auto value = builtIn(
        "standup", "Standup", {"Progress", "Blockers", "Decisions", "Next steps"},
        "Keep updates terse and organize them around progress, immediate next work, blockers, and owners.",
        {{"standup.done", "What I finished"},
         {"standup.next", "What I am doing next"},
         {"standup.blockers", "What is blocking me"}});
    return value;
}

const MeetingTemplate& salesCall() {
    static const auto value =
        builtIn("sales-call", "Sales call",
                {"Account context", "Goals and pain points", "Current process", "Requirements",
                 "Objections and risks", "Commercials and timeline", "Decisions", "Next steps"},
                "Capture the buyer's own language, quantified pain, decision process, objections, timeline, "
                "and mutual next steps.",
                {{"sales-call.goal", "Goal of the call"},
                 {"sales-call.questions", "Questions to ask"},
                 {"sales-call.know", "What I know about them"}});
    return value;
}

const MeetingTemplate& interview() {
    static const auto value =
        builtIn("interview", "Interview",
                {"Candidate context", "Experience and examples", "Competencies", "Candidate questions",
                 "Evidence and concerns", "Recommendation", "Next steps"},
                "Separate observed evidence from evaluation and never infer traits or qualifications that "
                "were not discussed.",
                {{"interview.role", "What this role needs"},
                 {"interview.questions", "Questions to ask"},
                 {"interview.check", "What to check"}});
    return value;
}

const MeetingTemplate& userResearch() {
    static const auto value =
        builtIn("user-research", "User research",
                {"Research context", "Participant context", "Current behavior", "Needs and pain points",
                 "Quotes and evidence", "Opportunities", "Decisions", "Next steps"},
                "Distinguish observed behavior from interpretation and retain concise verbatim evidence for "
                "each important insight.",
                {{"user-research.goal", "What we want to learn"},
                 {"user-research.questions", "Questions to ask"},
                 {"user-research.assumptions", "Assumptions to test"}});
    return value;
}

const std::vector<MeetingTemplate>& builtIns() {
    static const std::vector<MeetingTemplate> list = {general(),   oneOnOne(),  standup(),
                                                      salesCall(), interview(), userResearch()};
    return list;
}

std::optional<MeetingTemplate> templateWithID(std::string_view id) {
    for (const auto& candidate : builtIns())
        if (candidate.id == id)
            return candidate;
    return std::nullopt;
}

const MeetingTemplate& resolving(std::string_view id) {
    for (const auto& candidate : builtIns())
        if (candidate.id == id)
            return candidate;
    return general();
}

} // namespace MeetingTemplateCatalog

bool MeetingTemplate::isBuiltIn() const {
    return MeetingTemplateCatalog::templateWithID(id).has_value();
}

} // namespace lumivane
