#pragma once

#include "platform/activity/ProcessActivity.h"

#include <functional>
#include <string>

namespace lumivane {

// A logind inhibitor lock ("sleep:idle", mode "block") taken over the system bus for each activity;
// closing the lock's file descriptor ends it. When the bus or logind cannot be reached the activity is
// empty and `onUnavailable` (when set) hears why, without the error's own text.
class SystemProcessActivity final : public ProcessActivity {
public:
    explicit SystemProcessActivity(std::function<void(const std::string&)> onUnavailable = {});

    std::unique_ptr<Token> begin(const std::string& reason) override;

private:
    std::function<void(const std::string&)> onUnavailable_;
};

} // namespace lumivane
