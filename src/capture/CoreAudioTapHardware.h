#pragma once

#include "capture/ProcessTapEngine.h"

#include <map>
#include <mutex>
#include <set>

namespace lumivane {

// The tap on the sound server. A tap is the monitor of the sink the call app plays into (its sink input;
// else the default output's monitor); for this process's own output it is the monitor of that one playing
// stream. The "aggregate device" is the choice of monitor made at build time; the IO is a record stream on
// it, asked for in the recording format so the server does the conversion.
class CoreAudioTapHardware final : public ProcessTapHardware {
public:
    // Binary names of applications whose output counts as "the call" (lower case, matched as prefixes).
    static const std::vector<std::string>& callApplicationBinaries();

    explicit CoreAudioTapHardware(std::shared_ptr<AudioSystem> audio);

    ProcessTapDescription createTap(ProcessTapScope scope) override;
    std::optional<std::uint32_t> ownProcessObjectID() override;
    std::string defaultOutputDeviceUID() override;
    std::string nonBluetoothOutputDeviceUID() override;
    std::uint32_t createAggregateDevice(const std::string& outputUID, const std::string& tapUID) override;
    std::shared_ptr<TapIOToken> startIO(std::uint32_t aggregateID, const TapFormat& format, Executor& queue,
                                        BufferHandler handler) override;
    std::function<void()> observeDefaultOutput(Executor& queue, std::function<void()> onChange) override;
    void stopIO(TapIOToken& token) override;
    void destroyAggregateDevice(std::uint32_t aggregateID) override;
    void destroyTap(std::uint32_t tapID) override;
    bool defaultOutputIsBluetooth() override;

    // The source the device with this id records from (for diagnostics and tests).
    std::optional<std::string> monitorSource(std::uint32_t aggregateID) const;

private:
    struct Device {
        std::string source;
        std::optional<std::uint32_t> onlySinkInput;
    };
    std::shared_ptr<AudioSystem> audio_;
    mutable std::mutex mutex_;
    std::uint32_t nextID_ = 1;
    std::map<std::uint32_t, ProcessTapScope> taps_;
    std::map<std::uint32_t, Device> devices_;
};

} // namespace lumivane
