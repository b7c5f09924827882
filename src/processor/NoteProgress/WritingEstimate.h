#pragma once

#include "platform/defaults/UserDefaults.h"

#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// Who writes a note: a cloud provider's model, or the on-device model.
struct NoteWritingRoute {
    enum class Kind { provider, onDevice };
    Kind kind = Kind::onDevice;
    std::string name;
    std::string model;

    static NoteWritingRoute onDevice() { return {}; }
    static NoteWritingRoute provider(std::string name, std::string model) {
        return {Kind::provider, std::move(name), std::move(model)};
    }
    // "on-device", or the provider's name, "|" and the model.
    std::string storageKey() const;

    bool operator==(const NoteWritingRoute&) const = default;
};

// How long note writing took per thousand words on each route, and how long one on-device model call
// takes, remembered in user defaults.
class WritingEstimateStore {
public:
    static constexpr const char* modelCallKey = "noteProgress.secondsPerModelCall.on-device";
    static constexpr const char* writingRatePrefix = "noteProgress.writingRate.";

    explicit WritingEstimateStore(UserDefaults& defaults) : defaults_(&defaults) {}

    void recordModelCall(double seconds);
    std::optional<double> secondsPerModelCall() const;
    // Only runs longer than half a second over at least 30 words count; tells whether it did.
    bool record(double seconds, long long words, const NoteWritingRoute& route);
    std::vector<double> samples(const NoteWritingRoute& route) const;
    std::optional<double> secondsPerThousandWords(const NoteWritingRoute& route) const;

private:
    std::vector<double> read(const std::string& key) const;
    void append(const std::string& key, double value, std::size_t keep);

    UserDefaults* defaults_;
};

} // namespace lumivane
