#pragma once

#include "core/KeepOnDevice/KeptMeetingLookup.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Every way meeting content leaves the computer, each with its rule for kept meetings.
enum class OutboundExit {
    shareLink,
    copyPrompt,
    shareSheet,
    mcp,
    webhook,
    linkedFolder,
    copyLink,
    backup,
    feedback,
    emailDraft,
    crashReport,
};

enum class KeptRule {
    askFirst,         // kept meetings pass once the person confirms this request
    onlyWhenAllowed,  // kept meetings pass when a standing permission allows it
    never,
};

namespace outbound_exit {
const std::array<OutboundExit, 11>& allCases();
std::string_view rawValue(OutboundExit exit);
std::optional<OutboundExit> fromRaw(std::string_view raw);
KeptRule keptRule(OutboundExit exit);
} // namespace outbound_exit

// What an exit holds while it works: the meetings cleared for it and the lookup that cleared them.
struct OutboundClearance {
    OutboundExit exit = OutboundExit::crashReport;
    std::set<Uuid> meetingIDs;
    bool includesKeptMeetings = false;
    std::shared_ptr<const KeptMeetingLookup> library;

    bool covers(const Uuid& meetingID) const { return meetingIDs.count(meetingID) > 0; }
    // Hides the titles of links to kept (or unreadable) meetings: their label becomes "A meeting".
    std::string scrub(std::string_view text) const;
    bool operator==(const OutboundClearance& other) const {
        return exit == other.exit && meetingIDs == other.meetingIDs &&
               includesKeptMeetings == other.includesKeptMeetings;
    }
};

struct OutboundGate {
    // Refuses the whole request (MeetingIsKeptOnDevice) when one meeting may not pass.
    static OutboundClearance clear(OutboundExit exit, const std::vector<Uuid>& meetingIDs,
                                   std::shared_ptr<const KeptMeetingLookup> library, bool personConfirmed,
                                   bool allowsKept);

    struct Excluding {
        OutboundClearance clearance;
        std::vector<Uuid> left;
        std::vector<Uuid> keptOut;
    };
    // Never refuses: leaves out the meetings that may not pass and says which.
    static Excluding clearExcludingKept(OutboundExit exit, const std::vector<Uuid>& meetingIDs,
                                        std::shared_ptr<const KeptMeetingLookup> library, bool allowsKept);
};

struct KeptOutLine {
    static std::optional<std::string> text(long long count, KeepDevice device);
};

// Tells the exits that a meeting became kept, so that what they already sent can be withdrawn.
class OutboundRevocations {
public:
    using Handler = std::function<void(const Uuid&)>;
    static Uuid observe(Handler handler);
    static void stopObserving(const Uuid& token);
    static void meetingBecameKept(const Uuid& meetingID);
};

} // namespace lumivane
