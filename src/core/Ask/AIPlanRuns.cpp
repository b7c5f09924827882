#include "core/Ask/AIPlans.h"

#include "core/Ask/AIPlanPeople.h"
#include "core/Ask/AskPromptBuilder.h"
#include "core/Ask/AskPromptComposition.h"
#include "core/Ask/HubAskContext.h"
#include "core/Ask/OnDeviceAsk.h"
#include "core/Hub/HubNoteItems.h"
#include "core/NoteAnchors.h"
#include "core/Templates/MeetingPlaybookCatalog.h"
#include "core/Templates/PlaybookLiveWindow.h"
#include "core/base/Text.h"
#include "core/concurrency/Cancellation.h"
#include "core/concurrency/SystemClock.h"
#include "core/text/UnicodeText.h"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>
#include <set>

// The playbook run plans: one meeting, many meetings, and the meeting being recorded.

namespace lumivane {

namespace {

using Candidate = AskContextBuilder::Candidate;

Candidate candidateOf(const AIPlanMeeting& meeting) { return Candidate{meeting.id, meeting.title, meeting.startedAt, {}, {}}; }

PlaybookRunPlan answered(PlaybookRoute route, std::string answer) {
    PlaybookRunPlan plan;
    plan.route = route;
    plan.answerWithoutModel = std::move(answer);
    return plan;
}

std::string withKeptOut(const std::string& answer, const std::optional<std::string>& keptOutLine) {
    return keptOutLine ? answer + " " + *keptOutLine : answer;
}

long long length(const std::string& text) { return static_cast<long long>(graphemeCount(text)); }

// Notes of a meeting, or, when it has none, the opening of its transcript.
std::pair<std::string, std::vector<TranscriptSegment>> playbookMaterial(const AIPlanMeeting& meeting,
                                                                        const AIPlanLibrary& library) {
    auto notes = AIPlans::material(meeting.id, library);
    if (!trimmedWhitespaceAndNewlines(notes).empty()) return {std::move(notes), {}};
    std::vector<TranscriptSegment> taken;
    long long total = 0;
    for (const auto& segment : library.transcript(meeting.id)) {
        total += length(AskContextBuilder::transcriptLine(segment)) + 1;
        if (total > AIPlans::transcriptOpening) break;
        taken.push_back(segment);
    }
    return {"", std::move(taken)};
}

std::string openTodoContext(const std::vector<AIPlanMeeting>& meetings, int budget, const AIPlanLibrary& library,
                            const DisplayCalendar& calendar) {
    std::vector<std::string> blocks;
    long long used = 0;
    for (const auto& meeting : meetings) {
        std::vector<HubTodoItem> items;
        if (const auto written = library.writtenNote(meeting.id)) items = HubNoteItems::openTodosInWrittenNote(*written);
        if (const auto own = library.ownNotes(meeting.id)) {
            auto ownItems = HubNoteItems::openTodosInOwnNote(*own);
            items.insert(items.end(), ownItems.begin(), ownItems.end());
        }
        std::vector<std::string> todos;
        for (const auto& item : items) {
            auto text = trimmedWhitespaceAndNewlines(NoteAnchors::strippingAnchors(item.text));
            if (!text.empty()) todos.push_back("- [ ] " + text);
        }
        if (todos.empty()) continue;
        const std::string block = "## " + candidateOf(meeting).label(calendar) + "\n" + text::joined(todos, "\n");
        const long long blockLength = length(block);
        if (used + blockLength + 2 > budget) break;
        blocks.push_back(block);
        used += blockLength + 2;
    }
    return text::joined(blocks, "\n\n");
}

PlaybookRunPlan manyMeetingsPlan(const MeetingPlaybook& playbook, PlaybookRoute route,
                                 const std::optional<AIPlanMeeting>& first, const std::vector<AIPlanMeeting>& members,
                                 const std::optional<std::string>& profile,
                                 const std::optional<std::string>& noteLanguage, const std::string& emptyText,
                                 const std::optional<std::string>& aboutName, const AIPlanLibrary& library,
                                 const AIPlanContext& context) {
    if (!first && members.empty()) return answered(route, emptyText);

    const bool cloud = route == PlaybookRoute::myKey;
    std::shared_ptr<CloudAIClearance> clearance;
    std::optional<std::string> keptOutLine;
    std::set<Uuid> allowed;
    if (cloud) {
        std::vector<Uuid> ids;
        if (first) ids.push_back(first->id);
        for (const auto& member : members) ids.push_back(member.id);
        auto gate = CloudAIGate::clearExcludingKept(ids, library.keptLookup());
        allowed.insert(gate.left.begin(), gate.left.end());
        keptOutLine =
            KeepOnDeviceWords::keptOut(static_cast<long long>(gate.keptOut.size()), library.planWords().keepDevice);
        if (first && !allowed.count(first->id)) throw MeetingIsKeptOnDevice({first->id}, false);
        if (!first && allowed.empty()) return answered(route, library.planWords().playbookEverythingKept());
        clearance = std::move(gate.clearance);
    } else {
        for (const auto& member : members) allowed.insert(member.id);
    }
    throwIfCancelled(context.stop);

    std::vector<AIPlanMeeting> readable;
    for (const auto& member : members)
        if (allowed.count(member.id)) readable.push_back(member);
    const int budget = cloud ? HubAskContext::characterBudget : AIPlans::onDeviceBudget;

    const auto answerWith = [&](const std::string& text) {
        PlaybookRunPlan plan;
        plan.route = route;
        plan.clearance = clearance;
        plan.keptOutLine = keptOutLine;
        plan.answerWithoutModel = withKeptOut(text, keptOutLine);
        return plan;
    };

    std::string evidence;
    std::vector<Candidate> sources;
    if (playbook.id == MeetingPlaybookCatalog::allOpenTodos().id) {
        const std::vector<AIPlanMeeting> looked(
            readable.begin(), readable.begin() + std::min<std::ptrdiff_t>(readable.size(), AIPlans::openTodoMeetingLimit));
        evidence = openTodoContext(looked, budget, library, context.calendar);
        if (evidence.empty()) return answerWith(AIPlanWords::openTodosNothing());
    } else {
        const int limit = (cloud ? AIPlans::cloudMeetingLimit : AIPlans::onDeviceMeetingLimit) - (first ? 1 : 0);
        std::vector<HubAskContext::Item> items;
        const auto add = [&](const AIPlanMeeting& meeting) {
            auto [notes, lines] = playbookMaterial(meeting, library);
            items.push_back({candidateOf(meeting), std::move(notes), std::move(lines)});
        };
        if (first) add(*first);
        for (std::size_t i = 0; i < readable.size() && static_cast<int>(i) < limit; ++i) {
            add(readable[i]);
            sources.push_back(candidateOf(readable[i]));
        }
        evidence = HubAskContext::build(items, budget, context.calendar);
        if (evidence.empty()) return answerWith(emptyText);
    }

    const std::string question =
        (aboutName ? "About " + *aboutName + ", in these meetings: " : std::string()) + playbook.promptBody;
    PlaybookRunPlan plan;
    plan.route = route;
    plan.clearance = clearance;
    plan.keptOutLine = keptOutLine;
    plan.sources = std::move(sources);
    plan.prompt = cloud ? AskPromptComposition::acrossMeetings(question, evidence, profile, noteLanguage)
                        : OnDeviceAsk::acrossMeetingsPrompt(question + AskPromptBuilder::profileContext(profile),
                                                            evidence, std::nullopt, noteLanguage);
    return plan;
}

PlaybookRunPlan singleMeetingPlan(const MeetingPlaybook& playbook, const Uuid& meetingID, PlaybookRoute route,
                                  const std::optional<std::string>& profile,
                                  const std::optional<std::string>& noteLanguage, const AIPlanLibrary& library) {
    const auto meeting = library.planMeeting(meetingID);
    if (!meeting) return answered(route, AIPlanWords::nothingToReadMeeting());
    const auto fixed = library.fixedNote(meetingID);
    const auto segments = library.transcript(meetingID);
    if (!fixed && segments.empty()) return answered(route, AIPlanWords::nothingToReadMeeting());

    PlaybookRunPlan plan;
    plan.route = route;
    if (route == PlaybookRoute::myKey) {
        plan.clearance = CloudAIGate::clear({meetingID}, library.keptLookup());
        plan.prompt = AskPromptComposition::meeting(playbook.promptBody, meeting->title, fixed, segments, profile,
                                                    noteLanguage);
        return plan;
    }
    const std::string question = playbook.promptBody + AskPromptBuilder::profileContext(profile);
    const Candidate candidate{meeting->id, meeting->title, meeting->startedAt, segments, {}};
    const auto evidence = OnDeviceAsk::meetingContext(fixed, candidate, AIPlans::onDeviceBudget);
    plan.prompt = OnDeviceAsk::meetingPrompt(question, meeting->title, evidence, std::nullopt, noteLanguage);
    return plan;
}

// The start of the day of `date` and of the day after `later`, in the calendar's time zone.
std::pair<Instant, Instant> dayBounds(Instant earlier, Instant later, const DisplayCalendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone* zone = calendar.timeZone.empty()
                              ? icu::TimeZone::createDefault()
                              : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone));
    std::unique_ptr<icu::Calendar> days(icu::Calendar::createInstance(zone, status));
    if (U_FAILURE(status)) return {earlier, later};
    const auto startOfDay = [&](Instant date) {
        days->setTime(date.secondsSince1970() * 1000.0, status);
        days->set(UCAL_HOUR_OF_DAY, 0);
        days->set(UCAL_MINUTE, 0);
        days->set(UCAL_SECOND, 0);
        days->set(UCAL_MILLISECOND, 0);
    };
    startOfDay(earlier);
    const double lower = days->getTime(status);
    startOfDay(later);
    days->add(UCAL_DATE, 1, status);
    const double upper = days->getTime(status);
    if (U_FAILURE(status)) return {earlier, later};
    return {Instant::fromSecondsSince1970(lower / 1000.0), Instant::fromSecondsSince1970(upper / 1000.0)};
}

std::string wordsListContext(const std::vector<TranscriptSegment>& lines, const std::vector<std::string>& spellings) {
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back(line.text);
    const std::string heard = lowercased(text::joined(texts, " "));
    std::vector<std::string> kept;
    std::set<std::string> seen;
    for (const auto& spelling : spellings) {
        if (spelling.empty() || !text::contains(heard, lowercased(spelling))) continue;
        if (seen.insert(spelling).second) kept.push_back(spelling);
    }
    if (kept.empty()) return "";
    if (kept.size() > static_cast<std::size_t>(AIPlans::wordsListLimit)) kept.resize(AIPlans::wordsListLimit);
    return "\n\nWords list (how this person writes these terms): " + text::joined(kept, ", ");
}

} // namespace

std::optional<std::string> PlaybookRunPlan::keptOutTrailer() const {
    if (!keptOutLine) return std::nullopt;
    return "\n\n" + *keptOutLine;
}

PlaybookRunPlan AIPlans::playbookRunPlan(const MeetingPlaybook& playbook, const PlaybookTarget& target,
                                         PlaybookRoute route, const std::optional<std::string>& profile,
                                         const std::optional<std::string>& noteLanguage, const AIPlanLibrary& library,
                                         const AIPlanContext& context) {
    using Kind = PlaybookTarget::Kind;
    const auto many = [&](const std::optional<AIPlanMeeting>& first, const std::vector<AIPlanMeeting>& members,
                          const std::string& emptyText, const std::optional<std::string>& aboutName) {
        return manyMeetingsPlan(playbook, route, first, members, profile, noteLanguage, emptyText, aboutName, library,
                                context);
    };
    const auto people = [&](const std::string& key) {
        const auto found = library.peopleTarget(key);
        return many(std::nullopt, found ? found->meetings : std::vector<AIPlanMeeting>(),
                    AIPlanWords::noPeopleMeetings(), found ? std::optional(found->name) : std::nullopt);
    };
    const auto readableWhere = [&](auto&& keep) {
        std::vector<AIPlanMeeting> chosen;
        for (auto& meeting : library.readableMeetings())
            if (keep(meeting)) chosen.push_back(std::move(meeting));
        return chosen;
    };

    switch (target.kind) {
    case Kind::meeting: return singleMeetingPlan(playbook, target.id, route, profile, noteLanguage, library);
    case Kind::live: {
        const auto meeting = library.planMeeting(target.id);
        if (!meeting) return answered(route, AIPlanWords::nothingToReadMeeting());
        return liveRunPlan(playbook, *meeting, route, profile, noteLanguage, library);
    }
    case Kind::meetingAndHistory: {
        const auto meeting = library.planMeeting(target.id);
        if (!meeting) return answered(route, AIPlanWords::nothingToReadMeeting());
        return many(meeting, library.historyMeetings(target.id), AIPlanWords::nothingToReadMeeting(), std::nullopt);
    }
    case Kind::person: return people(target.personKey);
    case Kind::company: return people(AIPlanPeople::companyKey(target.id));
    case Kind::folder:
        return many(std::nullopt, library.folderMembers(target.id), AIPlanWords::emptyFolder(), std::nullopt);
    case Kind::recent: {
        const Instant now = context.now.value_or(SystemClock::shared().now());
        const Instant since = now - static_cast<double>(target.days) * 86400.0;
        return many(std::nullopt, readableWhere([&](const AIPlanMeeting& m) { return m.startedAt >= since; }),
                    AIPlanWords::nothingToReadMany(), std::nullopt);
    }
    case Kind::dates: {
        const auto [lower, upper] =
            dayBounds(std::min(target.from, target.to), std::max(target.from, target.to), context.calendar);
        return many(std::nullopt,
                    readableWhere([&](const AIPlanMeeting& m) { return m.startedAt >= lower && m.startedAt < upper; }),
                    AIPlanWords::nothingToReadMany(), std::nullopt);
    }
    case Kind::everything:
        return many(std::nullopt, library.readableMeetings(), AIPlanWords::nothingToReadMany(), std::nullopt);
    }
    return answered(route, AIPlanWords::nothingToReadMany());
}

PlaybookRunPlan AIPlans::liveRunPlan(const MeetingPlaybook& playbook, const AIPlanMeeting& meeting,
                                     PlaybookRoute route, const std::optional<std::string>& profile,
                                     const std::optional<std::string>& noteLanguage, const AIPlanLibrary& library) {
    const auto material = library.liveMaterial(meeting.id);
    const auto recent = PlaybookLiveWindow::segments(material ? material->segments : std::vector<TranscriptSegment>(),
                                                     PlaybookLiveWindow::minutes(playbook.id));
    if (recent.empty()) return answered(route, AIPlanWords::nothingHeardYet());

    std::string body = playbook.promptBody;
    if (playbook.id == MeetingPlaybookCatalog::explainTerm().id) body += wordsListContext(recent, library.wordSpellings());

    PlaybookRunPlan plan;
    plan.route = route;
    if (route == PlaybookRoute::myKey) {
        plan.clearance = CloudAIGate::clear({meeting.id}, library.keptLookup());
        const std::optional<std::string> notes =
            material && !material->notes.empty() ? std::optional(material->notes) : std::nullopt;
        plan.prompt = AskPromptComposition::copiedPlaybook(AskPromptComposition::askPlaybook("live-ask", body),
                                                           meeting.title, notes, recent, profile, noteLanguage);
        return plan;
    }
    const auto lines = PlaybookLiveWindow::newest(recent, liveTranscriptBudget, AskContextBuilder::transcriptLine);
    std::string evidence;
    const auto notes = material ? trimmedWhitespaceAndNewlines(material->notes) : std::string();
    if (!notes.empty())
        evidence += "## My notes\n" + text::prefixGraphemes(notes, static_cast<std::size_t>(liveNotesLimit)) + "\n\n";
    std::vector<std::string> written;
    for (const auto& line : lines) written.push_back(AskContextBuilder::transcriptLine(line));
    evidence += "## Transcript\n" + text::joined(written, "\n");
    plan.prompt = OnDeviceAsk::meetingPrompt(body + AskPromptBuilder::profileContext(profile), meeting.title, evidence,
                                             std::nullopt, noteLanguage);
    return plan;
}

} // namespace lumivane
