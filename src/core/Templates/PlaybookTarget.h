#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <string>

namespace lumivane {

// Which model answers a playbook run: the on-device model, or a cloud provider with the user's own key.
enum class PlaybookRoute { thisMac, myKey };

// What one playbook run reads.
struct PlaybookTarget {
    enum class Kind { meeting, live, meetingAndHistory, person, company, folder, recent, dates, everything };

    Kind kind = Kind::everything;
    Uuid id;               // the meeting, company or folder
    std::string personKey; // person
    int days = 0;          // recent
    Instant from, to;      // dates, in either order

    static PlaybookTarget meeting(Uuid meetingID) { return withID(Kind::meeting, meetingID); }
    static PlaybookTarget live(Uuid meetingID) { return withID(Kind::live, meetingID); }
    static PlaybookTarget meetingAndHistory(Uuid meetingID) { return withID(Kind::meetingAndHistory, meetingID); }
    static PlaybookTarget person(std::string key) {
        PlaybookTarget target;
        target.kind = Kind::person;
        target.personKey = std::move(key);
        return target;
    }
    static PlaybookTarget company(Uuid companyID) { return withID(Kind::company, companyID); }
    static PlaybookTarget folder(Uuid folderID) { return withID(Kind::folder, folderID); }
    static PlaybookTarget recent(int days) {
        PlaybookTarget target;
        target.kind = Kind::recent;
        target.days = days;
        return target;
    }
    static PlaybookTarget dates(Instant from, Instant to) {
        PlaybookTarget target;
        target.kind = Kind::dates;
        target.from = from;
        target.to = to;
        return target;
    }
    static PlaybookTarget everything() { return {}; }

    bool operator==(const PlaybookTarget&) const = default;

private:
    static PlaybookTarget withID(Kind kind, Uuid id) {
        PlaybookTarget target;
        target.kind = kind;
        target.id = id;
        return target;
    }
};

} // namespace lumivane
