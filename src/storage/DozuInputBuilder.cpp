#include "storage/DozuInputBuilder.h"

#include "core/Hub/HubNoteItems.h"
#include "core/NoteAnchors.h"
#include "core/People/PersonIdentity.h"
#include "dozu_map/DozuMath.h"
#include "storage/Hub/HubContent.h"
#include "storage/MeetingDatabase.h"
#include "storage/StorageText.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

namespace lumivane {
namespace {

struct Utf8Order {
    bool operator()(const std::string& a, const std::string& b) const { return DozuMath::utf8Less(a, b); }
};

using PersonIDs = std::set<std::string, Utf8Order>;

// Whole seconds of a meeting's length: rounded down, never negative; 0 for a note or without any length.
std::int64_t durationSeconds(const MeetingMetadata& meeting) {
    if (meeting.isNote()) return 0;
    double seconds = 0;
    if (meeting.totalDurationSeconds) {
        seconds = *meeting.totalDurationSeconds;
    } else if (meeting.endedAt) {
        seconds = meeting.endedAt->secondsSince1970() - meeting.startedAt.secondsSince1970();
    }
    if (!std::isfinite(seconds)) return 0;
    seconds = std::floor(seconds);
    if (seconds < 0) return 0;
    if (seconds >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(seconds);
}

DozuInput::TodoSource todoSource(HubItemSource source) {
    return source == HubItemSource::own ? DozuInput::TodoSource::own : DozuInput::TodoSource::written;
}

} // namespace

bool DozuInputBuilder::isShown(const MeetingMetadata& meeting) {
    const bool finishedRecording = meeting.status != MeetingStatus::recording && meeting.status != MeetingStatus::paused;
    return finishedRecording && !meeting.awaitingKeep;
}

std::string DozuInputBuilder::localDay(Instant instant, const std::string& timeZone) {
    std::int64_t year = 1970, month = 1, day = 1;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)), status);
    if (U_SUCCESS(status)) {
        // Proleptic: Gregorian rules for every date, as the day arithmetic of the dozu assumes.
        calendar.setGregorianChange(-1.0e300, status);
        calendar.setTime(std::floor(instant.secondsSince1970() * 1000.0), status);
        if (U_SUCCESS(status)) {
            const int32_t y = calendar.get(UCAL_EXTENDED_YEAR, status);
            const int32_t m = calendar.get(UCAL_MONTH, status);
            const int32_t d = calendar.get(UCAL_DATE, status);
            if (U_SUCCESS(status)) {
                year = y;
                month = m + 1;
                day = d;
            }
        }
    }
    return DozuMath::dayString(DozuMath::daysFromCivil(year, month, day));
}

std::int64_t DozuInputBuilder::milliseconds(Instant instant) { return storage::flooredMilliseconds(instant); }

DozuInput::Todo DozuInputBuilder::todo(const HubTodoRow& row) {
    auto split = HubContent::splitItem(row.text);
    return DozuInput::Todo{row.meetingID.lowercased(), todoSource(row.source), row.ordinal,
                           NoteAnchors::displayText(split.text), std::move(split.owner), row.seconds};
}

bool DozuInputBuilder::tickMatches(const DozuInput::Todo& todo, const HubTodoRow& row) {
    return DozuInputBuilder::todo(row) == todo;
}

DozuInput DozuInputBuilder::build(const DozuInputSource& source, MeetingDatabase& database, Instant now,
                                  const std::string& timeZone) {
    std::unordered_map<Uuid, const MeetingFolder*> foldersByID;
    for (const auto& folder : source.folders) foldersByID.emplace(folder.id, &folder); // the first of an id wins

    std::vector<const MeetingMetadata*> shown;
    std::unordered_set<Uuid> shownIDs;
    for (const auto& meeting : source.meetings) {
        if (!isShown(meeting)) continue;
        shown.push_back(&meeting);
        shownIDs.insert(meeting.id);
    }
    const auto isShownID = [&](const Uuid& id) { return shownIDs.count(id) > 0; };

    std::map<std::string, DozuInput::Person, Utf8Order> persons;
    std::unordered_map<Uuid, PersonIDs> meetingPeople;
    if (source.people) {
        for (const auto& person : source.people->people) {
            std::vector<Uuid> met;
            for (const auto& id : person.meetingIDs) {
                if (isShownID(id)) met.push_back(id);
            }
            if (met.empty()) continue;
            std::optional<std::string> company;
            if (person.company) company = person.company->value();
            persons.insert_or_assign(person.id, DozuInput::Person{person.id, person.name, std::move(company)});
            for (const auto& id : met) meetingPeople[id].insert(person.id);
        }
    } else {
        std::unordered_set<std::string> myKeys;
        for (const auto& name : source.myNames) {
            if (auto key = PersonIdentity::foldedName(name); !key.empty()) myKeys.insert(std::move(key));
        }
        const auto named = database.allPeople();
        // By meeting id, so the way a name is written on the first meeting met is the same on every build.
        std::vector<std::pair<std::string, const std::pair<const Uuid, std::vector<std::string>>*>> ordered;
        for (const auto& entry : named) {
            if (isShownID(entry.first)) ordered.emplace_back(entry.first.lowercased(), &entry);
        }
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& byText : ordered) {
            const auto* entry = byText.second;
            for (const auto& name : entry->second) {
                const auto key = PersonIdentity::foldedName(name);
                if (key.empty() || myKeys.count(key) > 0) continue;
                std::string id = "n:" + key;
                persons.try_emplace(id, DozuInput::Person{id, name, std::nullopt});
                meetingPeople[entry->first].insert(std::move(id));
            }
        }
    }

    std::vector<DozuInput::Item> items;
    items.reserve(shown.size());
    for (const MeetingMetadata* meeting : shown) {
        DozuInput::Item item;
        item.id = meeting->id.lowercased();
        item.kind = meeting->isNote() ? DozuInput::Kind::note : DozuInput::Kind::meeting;
        item.title = meeting->title;
        item.startedAt = milliseconds(meeting->startedAt);
        item.localDay = localDay(meeting->startedAt, timeZone);
        item.durationSeconds = durationSeconds(*meeting);
        const MeetingFolder* folder = nullptr;
        if (meeting->folderID) {
            if (const auto found = foldersByID.find(*meeting->folderID); found != foldersByID.end()) folder = found->second;
        }
        if (folder) item.hub = folder->id.lowercased();
        item.kept = meeting->keepOnDevice || (folder && folder->keepOnDevice);
        if (const auto people = meetingPeople.find(meeting->id); people != meetingPeople.end()) {
            item.people.assign(people->second.begin(), people->second.end());
        }
        items.push_back(std::move(item));
    }

    std::vector<DozuInput::Link> links;
    for (const auto& row : database.allLinks()) {
        if (row.fromID == row.toID || !isShownID(row.fromID) || !isShownID(row.toID)) continue;
        links.push_back({row.fromID.lowercased(), row.toID.lowercased(), row.seconds});
    }

    std::vector<DozuInput::Todo> todos;
    for (const auto& row : database.allOpenTodos()) {
        if (isShownID(row.meetingID)) todos.push_back(todo(row));
    }

    std::vector<DozuInput::Decision> decisions;
    for (const auto& row : database.allDecisions()) {
        if (!isShownID(row.meetingID)) continue;
        decisions.push_back({row.meetingID.lowercased(), row.ordinal, NoteAnchors::displayText(row.text), row.seconds});
    }

    std::vector<DozuInput::Ticked> ticked;
    for (const auto& row : database.allTickedTodos()) {
        if (!isShownID(row.meetingID)) continue;
        std::optional<std::string> doneDay;
        if (row.doneAt) doneDay = localDay(*row.doneAt, timeZone);
        ticked.push_back({row.meetingID.lowercased(), std::move(doneDay)});
    }

    std::vector<DozuInput::Hub> hubs;
    hubs.reserve(source.folders.size());
    for (const auto& folder : source.folders) {
        std::optional<std::string> overview;
        if (const auto found = source.overviews.find(folder.id); found != source.overviews.end()) overview = found->second;
        hubs.push_back({folder.id.lowercased(), folder.name, milliseconds(folder.createdAt), folder.keepOnDevice,
                        std::move(overview)});
    }

    std::vector<DozuInput::Person> people;
    people.reserve(persons.size());
    for (auto& entry : persons) people.push_back(std::move(entry.second));

    return DozuInput(milliseconds(now), localDay(now, timeZone), timeZone, DozuInput::Me{source.myNames}, std::move(hubs),
                     std::move(items), std::move(people), std::move(links), std::move(todos), std::move(decisions),
                     std::move(ticked));
}

DozuInput DozuInputBuilder::fillingTodosDone(DozuInput input, const std::string& month, MeetingDatabase& database) {
    if (input.ticked) return input;
    const std::string dayPrefix = month + "-";
    for (DozuInput::Item& item : input.items) {
        if (item.localDay.compare(0, dayPrefix.size(), dayPrefix) != 0) continue;
        const auto id = Uuid::parse(item.id);
        if (!id) continue;
        std::int64_t written = 0;
        std::int64_t own = 0;
        try {
            if (const auto notes = database.loadEnhancedNotes(*id)) {
                written = static_cast<std::int64_t>(HubNoteItems::doneTodoCountInWrittenNote(notes->markdown));
            }
        } catch (...) {
        }
        try {
            if (const auto lines = database.loadRawNotes(*id); lines && !lines->empty()) {
                std::string text;
                for (std::size_t i = 0; i < lines->size(); ++i) {
                    if (i > 0) text += '\n';
                    text += (*lines)[i].text;
                }
                own = static_cast<std::int64_t>(HubNoteItems::doneTodoCountInOwnNote(text));
            }
        } catch (...) {
        }
        item.todosDone = written + own;
    }
    return input;
}

} // namespace lumivane
