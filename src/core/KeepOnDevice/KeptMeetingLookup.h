#pragma once

#include "core/KeepOnDevice/KeepOnDeviceWords.h"
#include "core/base/Uuid.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The question every gate asks about a meeting. Implementations may throw; gates use only the two
// fail-closed questions, which count a failure as kept and as protected.
class KeptMeetingLookup {
public:
    virtual ~KeptMeetingLookup() = default;
    virtual bool isKeptOnDevice(const Uuid& meetingID) const = 0;
    // Without an answer of its own, an implementation has no protected text.
    virtual bool hasProtectedText(const Uuid& meetingID) const;

    bool isKeptOrUnreadable(const Uuid& meetingID) const;
    bool isProtectedOrUnreadable(const Uuid& meetingID) const;
};

// No readable record with that id was found.
class KeptMeetingLookupError : public std::runtime_error {
public:
    enum class Case { meetingNotFound };
    explicit KeptMeetingLookupError(Case which = Case::meetingNotFound)
        : std::runtime_error("The meeting was not found."), case_(which) {}
    Case which() const { return case_; }

private:
    Case case_;
};

// A gate's refusal: the meetings that stopped the request, and whether the person's confirmation
// would let it pass.
class MeetingIsKeptOnDevice : public std::runtime_error {
public:
    MeetingIsKeptOnDevice(std::vector<Uuid> ids, bool canAskFirst);
    const std::vector<Uuid>& ids() const { return ids_; }
    bool canAskFirst() const { return canAskFirst_; }
    const std::string& errorDescription() const { return description_; }
    std::string message(KeepDevice device) const;
    bool operator==(const MeetingIsKeptOnDevice& other) const {
        return ids_ == other.ids_ && canAskFirst_ == other.canAskFirst_;
    }

private:
    std::vector<Uuid> ids_;
    bool canAskFirst_;
    std::string description_;
};

struct KeepOnDeviceValue {
    // Reads "keepOnDevice" straight from the bytes of a meeting.json: a boolean as it is, any other
    // value as kept; false when the bytes are not an object, lack the key or name another meeting.
    static bool isKept(std::string_view meetingJSON, const std::optional<Uuid>& meetingID = std::nullopt);
};

} // namespace lumivane
