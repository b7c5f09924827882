#pragma once

#include "capture/CallAudioPath.h"
#include "platform/audio/AudioSystem.h"

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace lumivane {

enum class SelfCheckMode { verify, askOnly };

// What the application has learnt about recording the call's audio, and the proof behind it. A desktop
// has no permission prompt for audio: the proof plays a faint tone in this process and listens to exactly
// that stream; hearing it means the tap path works. Stored under "callAudio.systemAudioState".
class CallAudioPermission {
public:
    enum class SystemAudioState { notAsked, allowed, notAllowed };
    static std::string_view rawValue(SystemAudioState state);
    static std::optional<SystemAudioState> stateFromRaw(std::string_view raw);

    static constexpr const char* stateKey = "callAudio.systemAudioState";

    // The user-defaults seam: read a text under a key (none when absent) and write one.
    struct Defaults {
        std::function<std::optional<std::string>(const std::string& key)> read;
        std::function<void(const std::string& key, const std::string& value)> write;
    };
    // Blocking proof with a time-out in seconds; runs off the caller's thread.
    using SelfCheck = std::function<bool(double timeout, SelfCheckMode mode)>;

    CallAudioPermission(Defaults defaults, std::function<bool()> screenRecordingPreflight,
                        std::function<bool()> defaultOutputIsBluetooth, SelfCheck selfCheck);

    // The permission object of a running application on the sound server: the fallback path counts as
    // allowed when the default output has a monitor to record.
    static std::shared_ptr<CallAudioPermission> makeSystem(Defaults defaults, std::shared_ptr<AudioSystem> audio);

    SystemAudioState systemAudioState() const;
    bool screenRecordingAllowed() const { return screenRecordingPreflight_(); }
    bool isAuthorized() const;
    bool canRecordCalls() const;
    CallAudioPath preferredPath() const;
    bool defaultOutputIsBluetooth() const { return defaultOutputIsBluetooth_(); }

    // Once per launch at a call start: none when a verification already finished or is running.
    std::optional<bool> checkAtCallStart();
    bool askFromSheet();
    bool recheckFromSheet();

private:
    bool verify(double timeout);

    Defaults defaults_;
    std::function<bool()> screenRecordingPreflight_;
    std::function<bool()> defaultOutputIsBluetooth_;
    SelfCheck selfCheck_;
    std::mutex mutex_;
    bool checkedThisLaunch_ = false;
    std::optional<std::shared_future<bool>> checkInFlight_;
};

// The proof itself, on the sound server.
namespace SystemAudioSelfCheck {

// A level that survives 16-bit output (a much fainter tone rounds to digital silence).
inline constexpr double toneAmplitude = 1e-3;

bool run(AudioSystem& audio, double timeout, SelfCheckMode mode);
// Plays a 1 kHz tone at `amplitude` and listens to that one stream until a sample is not 0 or the time-out.
bool runBlocking(AudioSystem& audio, double timeout, double amplitude);
// Opens the call-audio tap briefly; desktops ask nothing, so this only proves the tap opens.
void askOnlyBlocking(AudioSystem& audio, double seconds);

} // namespace SystemAudioSelfCheck

} // namespace lumivane
