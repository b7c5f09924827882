#include "capture/CoreAudioTapHardware.h"

#include <algorithm>
#include <unistd.h>

namespace lumivane {

namespace {

constexpr const char* everyoneUID = "everyone-but-lumivane";
constexpr const char* ownStreamPrefix = "sink-input:";

bool isBluetooth(const std::string& sinkName) { return sinkName.rfind("bluez_", 0) == 0; }

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

const std::vector<std::string>& CoreAudioTapHardware::callApplicationBinaries() {
    static const std::vector<std::string> binaries = {
        "zoom", "teams", "ms-teams", "slack", "discord", "skype", "webex", "signal", "element", "telegram",
        "chrome", "chromium", "google-chrome", "firefox", "brave", "msedge", "microsoft-edge", "vivaldi", "opera",
    };
    return binaries;
}

CoreAudioTapHardware::CoreAudioTapHardware(std::shared_ptr<AudioSystem> audio) : audio_(std::move(audio)) {}

std::optional<std::uint32_t> CoreAudioTapHardware::ownProcessObjectID() {
    try {
        for (const auto& input : audio_->sinkInputs()) {
            if (input.processID == ::getpid()) return input.index;
        }
    } catch (const AudioSystemError&) {
    }
    return std::nullopt;
}

ProcessTapDescription CoreAudioTapHardware::createTap(ProcessTapScope scope) {
    ProcessTapDescription description;
    description.format = {16000, 1};
    if (scope == ProcessTapScope::lumiVaneOnly) {
        const auto own = ownProcessObjectID();
        if (!own) throw ProcessTapError::tapCreationFailed(ProcessTapError::badObjectStatus);
        description.uid = ownStreamPrefix + std::to_string(*own);
    } else {
        description.uid = everyoneUID;
    }
    std::lock_guard lock(mutex_);
    description.id = nextID_++;
    taps_[description.id] = scope;
    return description;
}

std::string CoreAudioTapHardware::defaultOutputDeviceUID() {
    try {
        const auto name = audio_->defaultSinkName();
        if (!name || name->empty()) throw ProcessTapError::noDefaultOutputDevice(0);
        return *name;
    } catch (const AudioSystemError& error) {
        throw ProcessTapError::noDefaultOutputDevice(error.serverError());
    }
}

std::string CoreAudioTapHardware::nonBluetoothOutputDeviceUID() {
    std::vector<AudioSinkInfo> sinks;
    try {
        sinks = audio_->sinks();
    } catch (const AudioSystemError&) {
        throw ProcessTapError::noDefaultOutputDevice(-1);
    }
    std::vector<AudioSinkInfo> wired;
    for (const auto& sink : sinks) {
        if (!isBluetooth(sink.name)) wired.push_back(sink);
    }
    if (wired.empty()) throw ProcessTapError::noDefaultOutputDevice(-1);
    // Built-in cards sit on the PCI bus; USB and others come after them.
    for (const auto& sink : wired) {
        if (sink.name.find(".pci-") != std::string::npos) return sink.name;
    }
    return wired.front().name;
}

bool CoreAudioTapHardware::defaultOutputIsBluetooth() {
    try {
        const auto name = audio_->defaultSinkName();
        if (!name || name->empty()) return true;
        return isBluetooth(*name);
    } catch (const AudioSystemError&) {
        return true;
    }
}

std::uint32_t CoreAudioTapHardware::createAggregateDevice(const std::string& outputUID, const std::string& tapUID) {
    Device device;
    try {
        const auto sinks = audio_->sinks();
        auto monitorOf = [&](auto matches) -> std::optional<std::string> {
            const auto found = std::find_if(sinks.begin(), sinks.end(), matches);
            if (found == sinks.end()) return std::nullopt;
            return found->monitorSourceName;
        };
        if (tapUID.rfind(ownStreamPrefix, 0) == 0) {
            const auto index = std::uint32_t(std::stoul(tapUID.substr(std::string(ownStreamPrefix).size())));
            const auto inputs = audio_->sinkInputs();
            const auto input = std::find_if(inputs.begin(), inputs.end(),
                                            [&](const AudioClientStream& stream) { return stream.index == index; });
            if (input == inputs.end()) throw ProcessTapError::aggregateDeviceCreationFailed(-1);
            const auto monitor = monitorOf([&](const AudioSinkInfo& sink) { return sink.index == input->deviceIndex; });
            if (!monitor) throw ProcessTapError::aggregateDeviceCreationFailed(-1);
            device.source = *monitor;
            device.onlySinkInput = index;
        } else {
            // The call app's sink when one of them plays; otherwise the output the tap is clocked by.
            std::optional<std::string> callMonitor;
            const auto& known = callApplicationBinaries();
            for (const auto& input : audio_->sinkInputs()) {
                if (input.processID == ::getpid()) continue;
                const auto binary = lower(input.binaryName);
                const bool isCallApp = std::any_of(known.begin(), known.end(), [&](const std::string& name) {
                    return binary.rfind(name, 0) == 0;
                });
                if (!isCallApp) continue;
                callMonitor = monitorOf([&](const AudioSinkInfo& sink) { return sink.index == input.deviceIndex; });
                if (callMonitor) break;
            }
            if (!callMonitor) callMonitor = monitorOf([&](const AudioSinkInfo& sink) { return sink.name == outputUID; });
            if (!callMonitor) throw ProcessTapError::aggregateDeviceCreationFailed(-1);
            device.source = *callMonitor;
        }
    } catch (const AudioSystemError& error) {
        throw ProcessTapError::aggregateDeviceCreationFailed(error.serverError());
    } catch (const std::logic_error&) {
        throw ProcessTapError::aggregateDeviceCreationFailed(-1);
    }
    std::lock_guard lock(mutex_);
    const auto id = nextID_++;
    devices_[id] = device;
    return id;
}

std::shared_ptr<TapIOToken> CoreAudioTapHardware::startIO(std::uint32_t aggregateID, const TapFormat& format,
                                                          Executor& queue, BufferHandler handler) {
    Device device;
    {
        std::lock_guard lock(mutex_);
        const auto found = devices_.find(aggregateID);
        if (found == devices_.end()) throw ProcessTapError::ioProcCreationFailed(-1);
        device = found->second;
    }
    RecordRequest request;
    request.sourceName = device.source;
    request.onlySinkInput = device.onlySinkInput;
    request.sampleRate = format.sampleRate;
    request.channels = format.channels;
    // When the output goes away the tap stops delivering, which the owner's watchdog notices.
    request.dontMove = true;
    request.streamName = "Lumivane call audio";
    try {
        std::shared_ptr<AudioStream> stream = audio_->record(
            request, queue, [handler](CapturedPcm pcm) { handler(pcm, pcm.hostSeconds); }, [](std::exception_ptr) {});
        const auto index = stream->serverIndex();
        return std::make_shared<TapIOToken>(aggregateID, index ? index : std::optional<std::uint32_t>(0), stream);
    } catch (const AudioSystemError& error) {
        if (error.code() == AudioSystemError::Code::noSuchDevice) {
            throw ProcessTapError::ioProcCreationFailed(error.serverError());
        }
        throw ProcessTapError::deviceStartFailed(error.serverError());
    }
}

std::function<void()> CoreAudioTapHardware::observeDefaultOutput(Executor& queue, std::function<void()> onChange) {
    struct State {
        std::mutex mutex;
        std::optional<std::string> lastDefault;
    };
    auto state = std::make_shared<State>();
    try {
        state->lastDefault = audio_->defaultSinkName();
    } catch (const AudioSystemError&) {
        return {};
    }
    auto audio = audio_;
    std::shared_ptr<AudioObservation> observation = audio_->observe([state, audio, &queue, onChange](AudioEventKind kind) {
        if (kind != AudioEventKind::serverChanged) return;
        std::optional<std::string> current;
        try {
            current = audio->defaultSinkName();
        } catch (const AudioSystemError&) {
            return;
        }
        {
            std::lock_guard lock(state->mutex);
            if (current == state->lastDefault) return;
            state->lastDefault = current;
        }
        queue.post(onChange);
    });
    return [observation] { observation->cancel(); };
}

void CoreAudioTapHardware::stopIO(TapIOToken& token) {
    if (auto stream = std::static_pointer_cast<AudioStream>(token.handle)) stream->stop();
    token.procID.reset();
}

void CoreAudioTapHardware::destroyAggregateDevice(std::uint32_t aggregateID) {
    std::lock_guard lock(mutex_);
    devices_.erase(aggregateID);
}

void CoreAudioTapHardware::destroyTap(std::uint32_t tapID) {
    std::lock_guard lock(mutex_);
    taps_.erase(tapID);
}

std::optional<std::string> CoreAudioTapHardware::monitorSource(std::uint32_t aggregateID) const {
    std::lock_guard lock(mutex_);
    const auto found = devices_.find(aggregateID);
    if (found == devices_.end()) return std::nullopt;
    return found->second.source;
}

} // namespace lumivane
