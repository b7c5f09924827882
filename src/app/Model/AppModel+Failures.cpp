#include "app/Model/LumivaneAppModel.h"

namespace lumivane {

std::int64_t LumivaneAppModel::automaticFailureCount(const Uuid& meetingID) const {
    return services_.defaults->integer(automaticFailureKey(meetingID)).value_or(0);
}

std::int64_t LumivaneAppModel::recordAutomaticFailure(const Uuid& meetingID) {
    const std::int64_t count = automaticFailureCount(meetingID) + 1;
    services_.defaults->setInteger(automaticFailureKey(meetingID), count);
    return count;
}

void LumivaneAppModel::clearAutomaticFailures(const Uuid& meetingID) {
    services_.defaults->remove(automaticFailureKey(meetingID));
}

} // namespace lumivane
