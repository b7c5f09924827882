#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumivane {

class UserDefaults;

// An input device as the microphone menu shows it; its identity is `uid`.
struct MicrophoneDevice {
    std::string uid;
    std::string name;
    bool operator==(const MicrophoneDevice&) const = default;
};

// Which microphone a recording uses.
struct MicrophoneResolution {
    struct Chosen {
        MicrophoneDevice device;
        bool operator==(const Chosen&) const = default;
    };
    struct FellBack {
        std::string missingUID;
        bool operator==(const FellBack&) const = default;
    };
    struct SystemDefault {
        bool operator==(const SystemDefault&) const = default;
    };
    std::variant<Chosen, FellBack, SystemDefault> value;

    // The chosen device's uid; absent means the system's default input.
    std::optional<std::string> deviceUID() const;
    bool usedFallback() const { return std::holds_alternative<FellBack>(value); }
    bool operator==(const MicrophoneResolution&) const = default;
};

struct MicrophoneListChange {
    std::vector<MicrophoneDevice> added;
    std::vector<MicrophoneDevice> removed;
    std::vector<MicrophoneDevice> renamed; // with their new names

    bool isEmpty() const { return added.empty() && removed.empty() && renamed.empty(); }
    bool operator==(const MicrophoneListChange&) const = default;

    static MicrophoneListChange diff(const std::vector<MicrophoneDevice>& from, const std::vector<MicrophoneDevice>& to);
};

// Keeps a device-list watch alive until cancelled or released.
class MicrophoneChangeObservation {
public:
    virtual ~MicrophoneChangeObservation() = default;
    virtual void cancel() = 0;
};

// The platform's list of input devices and its change watch.
class MicrophoneDeviceListing {
public:
    virtual ~MicrophoneDeviceListing() = default;
    virtual std::vector<MicrophoneDevice> devices() = 0;
    // `changed` may be called on any thread whenever the list may have changed.
    virtual std::shared_ptr<MicrophoneChangeObservation> observeChanges(std::function<void()> changed) = 0;
};

// The user's stored microphone choice.
class MicrophonePreferenceStore {
public:
    static constexpr const char* uidKey = "capture.microphoneDeviceUID";
    static constexpr const char* nameKey = "capture.microphoneDeviceName";

    explicit MicrophonePreferenceStore(UserDefaults& defaults) : defaults(&defaults) {}

    std::optional<std::string> preferredUID() const;
    // Only reported alongside a stored uid.
    std::optional<std::string> preferredName() const;
    // An absent or empty uid means the system's default input and clears both keys.
    void choose(const std::optional<std::string>& uid, const std::optional<std::string>& name);

    UserDefaults* defaults;
};

namespace MicrophoneListing {
// One entry per uid (the first), ordered by name case-insensitively in the user's locale, then by uid.
std::vector<MicrophoneDevice> displayOrder(const std::vector<MicrophoneDevice>& devices);
} // namespace MicrophoneListing

namespace MicrophoneResolver {
MicrophoneResolution resolve(const std::optional<std::string>& preferredUID, const std::vector<MicrophoneDevice>& available);
} // namespace MicrophoneResolver

} // namespace lumivane
