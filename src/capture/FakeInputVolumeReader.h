#pragma once

#include "audio/SteadyLevel.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace lumivane {

// Input volumes for tests: a volume per microphone and a default input, with the real reader's fallback
// (an unknown or absent microphone reads the default input).
class FakeInputVolumeReader final : public InputVolumeReading {
public:
    std::optional<double> inputVolume(const std::optional<std::string>& deviceUID) override {
        std::lock_guard lock(mutex_);
        auto found = deviceUID ? volumes_.find(*deviceUID) : volumes_.end();
        if (found == volumes_.end() && defaultUID_) found = volumes_.find(*defaultUID_);
        if (found == volumes_.end()) return std::nullopt;
        return found->second;
    }

    // A microphone with no volume control reads as none.
    void setVolume(const std::string& uid, std::optional<double> volume) {
        std::lock_guard lock(mutex_);
        volumes_[uid] = volume;
    }
    void removeDevice(const std::string& uid) {
        std::lock_guard lock(mutex_);
        volumes_.erase(uid);
    }
    void setDefault(std::optional<std::string> uid) {
        std::lock_guard lock(mutex_);
        defaultUID_ = std::move(uid);
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::optional<double>> volumes_;
    std::optional<std::string> defaultUID_;
};

} // namespace lumivane
