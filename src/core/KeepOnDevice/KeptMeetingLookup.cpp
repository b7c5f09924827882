#include "core/KeepOnDevice/KeptMeetingLookup.h"

#include "core/json/JSONReading.h"

namespace lumivane {

bool KeptMeetingLookup::hasProtectedText(const Uuid&) const {
    return false;
}

bool KeptMeetingLookup::isKeptOrUnreadable(const Uuid& meetingID) const {
    try {
        return isKeptOnDevice(meetingID);
    } catch (...) {
        return true;
    }
}

bool KeptMeetingLookup::isProtectedOrUnreadable(const Uuid& meetingID) const {
    try {
        return hasProtectedText(meetingID);
    } catch (...) {
        return true;
    }
}

MeetingIsKeptOnDevice::MeetingIsKeptOnDevice(std::vector<Uuid> ids, bool canAskFirst)
    : std::runtime_error(KeepOnDeviceWords::kept(static_cast<long long>(ids.size()), KeepDevice::mac)),
      ids_(std::move(ids)),
      canAskFirst_(canAskFirst),
      description_(what()) {}

std::string MeetingIsKeptOnDevice::message(KeepDevice device) const {
    return KeepOnDeviceWords::kept(static_cast<long long>(ids_.size()), device);
}

bool KeepOnDeviceValue::isKept(std::string_view meetingJSON, const std::optional<Uuid>& meetingID) {
    const auto json = tryParseJSONText(meetingJSON);
    if (!json || !json->is_object()) return false;
    const auto kept = json->find("keepOnDevice");
    if (kept == json->end()) return false;
    if (meetingID) {
        const auto id = json->find("id");
        if (id != json->end() && id->is_string()) {
            const auto parsed = Uuid::parse(id->get<std::string>());
            if (!parsed || *parsed != *meetingID) return false;
        }
    }
    if (kept->is_boolean()) return kept->get<bool>();
    return true;
}

} // namespace lumivane
