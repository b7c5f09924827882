#include "core/Ask/AIPlans.h"

#include "core/Ask/AskPromptComposition.h"
#include "core/Ask/HubAskContext.h"
#include "core/base/Text.h"
#include "core/concurrency/Cancellation.h"
#include "core/text/UnicodeText.h"

#include <map>
#include <set>

// The Ask plans over a folder, a person or company, and a note with its links.

namespace lumivane {

namespace {

using Candidate = AskContextBuilder::Candidate;

std::vector<Uuid> idsOf(const std::vector<AIPlanMeeting>& meetings) {
    std::vector<Uuid> ids;
    ids.reserve(meetings.size());
    for (const auto& meeting : meetings) ids.push_back(meeting.id);
    return ids;
}

Candidate candidateOf(const AIPlanMeeting& meeting) { return Candidate{meeting.id, meeting.title, meeting.startedAt, {}, {}}; }

HubAskPlan answered(std::shared_ptr<CloudAIClearance> clearance, std::string answer) {
    HubAskPlan plan;
    plan.clearance = std::move(clearance);
    plan.answerWithoutModel = std::move(answer);
    return plan;
}

std::string withKeptOut(const std::string& answer, const std::optional<std::string>& keptOutLine) {
    return keptOutLine ? answer + " " + *keptOutLine : answer;
}

HubAskPlan manyMeetingsAsk(const std::vector<AIPlanMeeting>& members, const CloudAIGate::Excluding& gate,
                           const std::string& searchText, const std::string& question,
                           const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
                           const std::string& nothingMatched, const AIPlanLibrary& library,
                           const AIPlanContext& context) {
    const std::set<Uuid> leftSet(gate.left.begin(), gate.left.end());
    const auto keptOutLine =
        KeepOnDeviceWords::keptOut(static_cast<long long>(gate.keptOut.size()), library.planWords().keepDevice);
    const auto words = AskContextBuilder::searchWords(searchText);

    std::vector<Candidate> found;
    try {
        found = library.matchingCandidates(searchText, leftSet);
    } catch (...) {
        // Without transcript matches the ask goes on with the members' notes.
        found.clear();
    }
    // A meeting that became kept while the search ran drops out here.
    std::vector<Candidate> covered;
    for (auto& candidate : found)
        if (gate.clearance->covers(candidate.meetingID)) covered.push_back(std::move(candidate));
    throwIfCancelled(context.stop);

    std::map<Uuid, Candidate> byID;
    for (const auto& candidate : covered) byID.emplace(candidate.meetingID, candidate);

    std::map<Uuid, std::string> materials;
    std::vector<std::pair<Candidate, std::string>> pairs;
    for (const auto& member : members) {
        if (!leftSet.count(member.id)) continue;
        auto text = AIPlans::material(member.id, library);
        materials.emplace(member.id, text);
        const auto match = byID.find(member.id);
        pairs.emplace_back(match != byID.end() ? match->second : candidateOf(member), std::move(text));
    }
    const auto ranked = HubAskContext::ranked(pairs, words);

    std::vector<HubAskContext::Item> items;
    for (const auto& candidate : ranked) {
        const auto notes = materials.find(candidate.meetingID);
        items.push_back({candidate, notes != materials.end() ? notes->second : std::string(),
                         candidate.matchingTimestamps.empty() ? std::vector<TranscriptSegment>()
                                                              : AskContextBuilder::contextLines(candidate)});
    }
    const auto evidence = HubAskContext::build(items, HubAskContext::characterBudget, context.calendar);

    HubAskPlan plan;
    plan.clearance = gate.clearance;
    plan.keptOutLine = keptOutLine;
    if (evidence.empty()) {
        plan.answerWithoutModel = withKeptOut(nothingMatched, keptOutLine);
        return plan;
    }
    plan.prompt = AskPromptComposition::acrossMeetings(question, evidence, profile, noteLanguage);
    for (const auto& candidate : ranked) plan.sources.push_back(candidate.withoutTranscript());
    return plan;
}

} // namespace

std::string AIPlans::material(const Uuid& meetingID, const AIPlanLibrary& library) {
    std::vector<std::string> parts;
    if (const auto written = library.writtenNote(meetingID); written && !written->empty()) parts.push_back(*written);
    if (const auto own = library.ownNotes(meetingID)) {
        const auto trimmed = trimmedWhitespaceAndNewlines(*own);
        if (!trimmed.empty()) parts.push_back(parts.empty() ? trimmed : "The person's own notes:\n" + trimmed);
    }
    return text::joined(parts, "\n\n");
}

HubAskPlan AIPlans::folderAskPlan(const Uuid& folderID, const std::string& searchText, const std::string& question,
                                  const std::optional<std::string>& profile,
                                  const std::optional<std::string>& noteLanguage, const AIPlanLibrary& library,
                                  const AIPlanContext& context) {
    const auto members = library.folderMembers(folderID);
    const auto gate = CloudAIGate::clearExcludingKept(idsOf(members), library.keptLookup());
    if (members.empty()) return answered(gate.clearance, AIPlanWords::emptyFolder());
    if (gate.left.empty()) return answered(gate.clearance, library.planWords().folderEverythingKept());
    return manyMeetingsAsk(members, gate, searchText, question, profile, noteLanguage,
                           AIPlanWords::folderNothingMatched(), library, context);
}

HubAskPlan AIPlans::peopleAskPlan(const std::string& key, const std::string& searchText, const std::string& question,
                                  const std::optional<std::string>& profile,
                                  const std::optional<std::string>& noteLanguage, const AIPlanLibrary& library,
                                  const AIPlanContext& context) {
    const auto target = library.peopleTarget(key);
    const auto members = target ? target->meetings : std::vector<AIPlanMeeting>();
    const auto gate = CloudAIGate::clearExcludingKept(idsOf(members), library.keptLookup());
    if (members.empty()) return answered(gate.clearance, AIPlanWords::noPeopleMeetings());
    if (gate.left.empty()) return answered(gate.clearance, library.planWords().peopleEverythingKept());
    return manyMeetingsAsk(members, gate, searchText, "About " + target->name + ", in these meetings: " + question,
                           profile, noteLanguage, AIPlanWords::peopleNothingMatched(), library, context);
}

std::optional<HubAskPlan> AIPlans::linkedNoteAskPlan(const Uuid& noteID, const std::string& question,
                                                     const std::optional<std::string>& profile,
                                                     const std::optional<std::string>& noteLanguage,
                                                     const AIPlanLibrary& library, const AIPlanContext& context) {
    const auto note = library.planMeeting(noteID);
    if (!note) return std::nullopt;
    std::vector<AIPlanMeeting> others;
    for (auto& linked : library.linkedMeetings(noteID))
        if (linked.id != noteID) others.push_back(std::move(linked));
    if (others.empty()) return std::nullopt;

    std::vector<Uuid> ids{noteID};
    for (const auto& other : others) ids.push_back(other.id);
    const auto gate = CloudAIGate::clearExcludingKept(ids, library.keptLookup());
    const std::set<Uuid> left(gate.left.begin(), gate.left.end());
    if (!left.count(noteID)) throw MeetingIsKeptOnDevice({noteID}, false);
    const auto keptOutLine =
        KeepOnDeviceWords::keptOut(static_cast<long long>(gate.keptOut.size()), library.planWords().keepDevice);

    std::vector<std::string> blocks;
    for (const auto& other : others) {
        if (!left.count(other.id)) continue;
        const auto text = trimmedWhitespaceAndNewlines(material(other.id, library));
        if (text.empty()) continue;
        blocks.push_back("## " + candidateOf(other).label(context.calendar) + "\n" + text);
    }
    if (!blocks.empty()) {
        const std::size_t share = static_cast<std::size_t>(HubAskContext::characterBudget) / blocks.size();
        for (auto& block : blocks) block = text::prefixGraphemes(block, share);
    }
    const auto joinedBlocks = text::joined(blocks, "\n\n");

    std::string noteText = library.fixedNote(noteID).value_or("");
    if (!joinedBlocks.empty()) noteText += "\n\n--- MEETINGS AND NOTES THIS NOTE LINKS TO ---\n" + joinedBlocks;

    HubAskPlan plan;
    plan.clearance = gate.clearance;
    plan.keptOutLine = keptOutLine;
    plan.prompt = AskPromptComposition::meeting(question, note->title,
                                                noteText.empty() ? std::nullopt : std::optional(noteText), {}, profile,
                                                noteLanguage);
    return plan;
}

} // namespace lumivane
