#include "core/Models/MeetingCalendarEvent.h"

#include "core/base/Text.h"
#include "core/json/ISO8601Date.h"
#include "core/json/JSONReading.h"

#include <algorithm>

namespace lumivane {
namespace {

const std::vector<std::string>& attendeeKnownKeys() {
    static const std::vector<std::string> keys{"name", "emailKey", "emailSealed", "domain", "organizer"};
    return keys;
}

bool isKnown(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace

std::optional<std::string> MeetingCalendarEvent::Attendee::cleanedName(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    auto trimmed = trimmedWhitespaceAndNewlines(*name);
    if (trimmed.empty() || trimmed.find('@') != std::string::npos) return std::nullopt;
    return trimmed;
}

nlohmann::json MeetingCalendarEvent::Attendee::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    if (name) object["name"] = *name;
    if (emailKey) object["emailKey"] = emailKey->value();
    if (emailSealed) object["emailSealed"] = emailSealed->value();
    if (domain) object["domain"] = domain->value();
    if (organizer) object["organizer"] = true;
    for (const auto& [key, value] : unknown) object[key] = value;
    return object;
}

MeetingCalendarEvent::Attendee MeetingCalendarEvent::Attendee::fromJSON(const nlohmann::json& value) {
    const JSONObjectReader reader(value);
    Attendee attendee;
    auto string = [&](const char* key) -> std::optional<std::string> {
        const auto* member = reader.find(key);
        if (member == nullptr || !member->is_string()) return std::nullopt;
        return member->get<std::string>();
    };
    attendee.name = cleanedName(string("name"));
    if (auto text = string("emailKey")) attendee.emailKey = EmailCode::validating(*text);
    if (auto text = string("emailSealed")) attendee.emailSealed = SealedEmail::validating(*text);
    if (auto text = string("domain")) attendee.domain = EmailDomain::make(*text);
    if (const auto* member = reader.find("organizer"); member != nullptr && member->is_boolean()) {
        attendee.organizer = member->get<bool>();
    }
    if (!attendee.emailKey) attendee.emailSealed.reset();
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!isKnown(attendeeKnownKeys(), it.key())) attendee.unknown[it.key()] = it.value();
    }
    return attendee;
}

MeetingCalendarEvent::MeetingCalendarEvent(std::string identifier_, std::string title_, Instant startDate_, Instant endDate_,
                                           std::vector<std::string> attendeeNames_, std::int64_t unnamedAttendeeCount_,
                                           std::vector<Attendee> attendees_, std::optional<std::string> seriesIdentifier_)
    : identifier(std::move(identifier_)), title(std::move(title_)), startDate(startDate_), endDate(endDate_),
      attendeeNames(std::move(attendeeNames_)), unnamedAttendeeCount(std::max<std::int64_t>(0, unnamedAttendeeCount_)),
      attendees(std::move(attendees_)), seriesIdentifier(std::move(seriesIdentifier_)) {
    if (seriesIdentifier && seriesIdentifier->empty()) seriesIdentifier.reset();
}

MeetingCalendarEvent::OtherAttendees MeetingCalendarEvent::otherAttendees(const std::vector<Participant>& participants) {
    OtherAttendees result;
    for (const auto& participant : participants) {
        if (participant.isCurrentUser) continue;
        const auto name = trimmedWhitespaceAndNewlines(participant.name.value_or(""));
        if (name.empty() || name.find('@') != std::string::npos) {
            ++result.unnamedCount;
        } else {
            result.names.push_back(name);
        }
    }
    return result;
}

std::vector<MeetingCalendarEvent::Attendee> MeetingCalendarEvent::attendeesFrom(const std::vector<Participant>& participants,
                                                                                const PeopleAddressSealer* sealer) {
    std::vector<Attendee> result;
    for (const auto& participant : participants) {
        if (participant.isCurrentUser) continue;
        const auto name = Attendee::cleanedName(participant.name);
        std::optional<std::string> address;
        if (participant.address) address = PeopleAddress::normalized(*participant.address);
        if (!address && participant.name) address = PeopleAddress::normalized(*participant.name);
        if (!name && !address) continue;
        if (sealer != nullptr) {
            result.push_back(sealer->attendee(name, address, participant.isOrganizer));
            continue;
        }
        Attendee attendee;
        attendee.name = name;
        if (address) attendee.domain = EmailDomain::make(address->substr(address->rfind('@') + 1));
        attendee.organizer = participant.isOrganizer;
        result.push_back(std::move(attendee));
    }
    return result;
}

const std::vector<std::string>& MeetingCalendarEvent::knownKeys() {
    static const std::vector<std::string> keys{"identifier",           "title",     "startDate",       "endDate",
                                               "attendeeNames",        "unnamedAttendeeCount", "attendees", "seriesIdentifier"};
    return keys;
}

nlohmann::json MeetingCalendarEvent::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    object["identifier"] = identifier;
    object["title"] = title;
    object["startDate"] = ISO8601Date::format(startDate);
    object["endDate"] = ISO8601Date::format(endDate);
    object["attendeeNames"] = attendeeNames;
    if (unnamedAttendeeCount > 0) object["unnamedAttendeeCount"] = unnamedAttendeeCount;
    if (!attendees.empty()) {
        auto list = nlohmann::json::array();
        for (const auto& attendee : attendees) list.push_back(attendee.toJSON());
        object["attendees"] = std::move(list);
    }
    if (seriesIdentifier) object["seriesIdentifier"] = *seriesIdentifier;
    for (const auto& [key, value] : unknown) object[key] = value;
    return object;
}

MeetingCalendarEvent MeetingCalendarEvent::fromJSON(const nlohmann::json& value, const std::string& path) {
    const JSONObjectReader reader(value, path);
    MeetingCalendarEvent event;
    event.identifier = reader.string("identifier");
    event.title = reader.optionalString("title").value_or("");
    event.startDate = reader.date("startDate");
    event.endDate = reader.optionalDate("endDate").value_or(event.startDate);
    if (!reader.isAbsentOrNull("attendeeNames")) {
        const auto& names = *reader.find("attendeeNames");
        if (!names.is_array()) reader.fail("attendeeNames", "Expected to decode an array but found another value.");
        for (const auto& name : names) {
            if (!name.is_string()) reader.fail("attendeeNames", "Expected to decode a string but found another value.");
            event.attendeeNames.push_back(name.get<std::string>());
        }
    }
    event.unnamedAttendeeCount = std::max<std::int64_t>(0, reader.optionalInteger("unnamedAttendeeCount").value_or(0));
    if (const auto* list = reader.find("attendees"); list != nullptr && list->is_array()) {
        try {
            std::vector<Attendee> attendees;
            for (const auto& element : *list) attendees.push_back(Attendee::fromJSON(element));
            event.attendees = std::move(attendees);
        } catch (const JSONDecodingError&) {
            event.attendees.clear();
        }
    }
    if (const auto* series = reader.find("seriesIdentifier"); series != nullptr && series->is_string()) {
        auto text = series->get<std::string>();
        if (!text.empty()) event.seriesIdentifier = std::move(text);
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!isKnown(knownKeys(), it.key())) event.unknown[it.key()] = it.value();
    }
    return event;
}

} // namespace lumivane
