#pragma once

#include "core/KeepOnDevice/KeptMeetingLookup.h"
#include "core/base/Uuid.h"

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

// The revocable permission to put given meetings into cloud AI requests. Requests check it before they
// send, when the reply arrives and before each streamed line, and register a cancel action with it, so
// a request in flight stops the moment one of its meetings becomes kept on this computer.
class CloudAIClearance {
public:
    using CancelAction = std::function<void()>;

    // The clearance of a request that carries no meeting content (the key test).
    static std::shared_ptr<CloudAIClearance> noContent();

    std::set<Uuid> meetingIDs() const;
    bool isRevoked() const;
    bool covers(const Uuid& meetingID) const;

    // Throws MeetingIsKeptOnDevice when revoked, or when it covers nothing and carries content.
    void checkStillCleared() const;
    // Registers a request's cancel action; throws MeetingIsKeptOnDevice (and registers nothing) when revoked.
    Uuid begin(CancelAction cancel);
    void end(const Uuid& token);
    // The text as it may be sent: the labels of links to kept (or unreadable) meetings are hidden;
    // without a lookup every meeting link's label is hidden.
    std::string scrub(std::string_view text) const;

    // Makes a clearance; the gate's own constructor (public for make_shared).
    CloudAIClearance(std::set<Uuid> covered, std::shared_ptr<const KeptMeetingLookup> library, bool carriesNoContent);

private:
    friend struct CloudAIGate;
    friend class LiveClearances;

    void revoke();
    // Revokes when the meeting is covered or watched; true when this call revoked it.
    bool revokeIfConcerning(const Uuid& meetingID);
    void restrictTo(const std::set<Uuid>& left);
    MeetingIsKeptOnDevice revokedError() const;  // call with lock_ held

    mutable std::mutex lock_;
    std::set<Uuid> covered_;
    bool revoked_ = false;
    std::map<Uuid, CancelAction> cancellers_;
    std::set<Uuid> watched_;
    std::shared_ptr<const KeptMeetingLookup> library_;
    bool carriesNoContent_ = false;
};

// The gate of every cloud AI request that carries meeting content: meetings kept on this computer,
// meetings whose text is protected and meetings that cannot be read never pass.
struct CloudAIGate {
    // Throws MeetingIsKeptOnDevice (the refused ids, in input order) unless every meeting passes.
    static std::shared_ptr<CloudAIClearance> clear(const std::vector<Uuid>& meetingIDs,
                                                   std::shared_ptr<const KeptMeetingLookup> library);

    struct Excluding {
        std::shared_ptr<CloudAIClearance> clearance;
        std::vector<Uuid> left;
        std::vector<Uuid> keptOut;
    };
    // Never throws: the clearance covers the meetings that pass, `keptOut` lists the others.
    static Excluding clearExcludingKept(const std::vector<Uuid>& meetingIDs,
                                        std::shared_ptr<const KeptMeetingLookup> library);

    // To be called whenever a meeting becomes kept by any route: revokes the live clearances that cover
    // it (cancelling their requests), then tells the other outbound features.
    static void meetingBecameKept(const Uuid& meetingID);

    // The live clearances covering the meeting are revoked; OutboundRevocations is not told.
    static void revokeLiveClearances(const Uuid& meetingID);
    // How many live clearances the registry holds (dead entries are not counted).
    static std::size_t liveClearanceCount();

    static std::vector<Uuid> unique(const std::vector<Uuid>& ids);
};

// One request's link to its clearance: the clearance fires it on revocation; the request arms it with
// the action that cancels whatever is running now. Fired before it is armed, it cancels at arming.
class CloudAIRequestStopper {
public:
    void fire();
    void arm(std::function<void()> stop);
    bool isStopped() const;

private:
    mutable std::mutex lock_;
    bool stopped_ = false;
    std::function<void()> stop_;
};

} // namespace lumivane
