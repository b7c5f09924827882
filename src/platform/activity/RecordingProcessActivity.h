#pragma once

#include "platform/activity/ProcessActivity.h"

#include <mutex>
#include <string>
#include <vector>

namespace lumivane {

// For tests: records every activity begun and ended, holds nothing.
class RecordingProcessActivity final : public ProcessActivity {
public:
    std::unique_ptr<Token> begin(const std::string& reason) override;

    std::vector<std::string> begun() const;
    int ended() const;
    int open() const;

private:
    class RecordedToken;
    mutable std::mutex lock_;
    std::vector<std::string> begun_;
    int ended_ = 0;
};

} // namespace lumivane
