#include "platform/activity/RecordingProcessActivity.h"

namespace lumivane {

class RecordingProcessActivity::RecordedToken final : public ProcessActivity::Token {
public:
    explicit RecordedToken(RecordingProcessActivity& owner) : owner_(owner) {}
    ~RecordedToken() override {
        std::lock_guard lock(owner_.lock_);
        ++owner_.ended_;
    }

private:
    RecordingProcessActivity& owner_;
};

std::unique_ptr<ProcessActivity::Token> RecordingProcessActivity::begin(const std::string& reason) {
    std::lock_guard lock(lock_);
    begun_.push_back(reason);
    return std::make_unique<RecordedToken>(*this);
}

std::vector<std::string> RecordingProcessActivity::begun() const {
    std::lock_guard lock(lock_);
    return begun_;
}

int RecordingProcessActivity::ended() const {
    std::lock_guard lock(lock_);
    return ended_;
}

int RecordingProcessActivity::open() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(begun_.size()) - ended_;
}

} // namespace lumivane
