#pragma once

#include "capture/ProcessTapError.h"
#include "core/concurrency/SerialExecutor.h"
#include "platform/audio/AudioSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumivane {

// Which applications' output the tap hears.
enum class ProcessTapScope {
    everyoneButLumivane, // calls: what the call app plays
    lumiVaneOnly,        // the self-check: only this process's own output
};

// Which output device the tap follows.
enum class ProcessTapClock {
    defaultOutput,      // the default output, followed when it changes
    nonBluetoothOutput, // a wired or built-in output chosen once
};

struct TapFormat {
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    bool operator==(const TapFormat&) const = default;
};

struct ProcessTapDescription {
    std::uint32_t id = 0;
    std::string uid;
    TapFormat format;
};

// Proof of running audio input on a tap device; what stopIO() releases.
class TapIOToken {
public:
    TapIOToken(std::uint32_t aggregateID, std::optional<std::uint32_t> procID, std::shared_ptr<void> handle = {})
        : aggregateID(aggregateID), procID(procID), handle(std::move(handle)) {}
    std::uint32_t aggregateID;
    std::optional<std::uint32_t> procID;
    std::shared_ptr<void> handle; // the implementation's running stream
};

// The engine's only way to the sound server; a fake stands in for tests.
class ProcessTapHardware {
public:
    using BufferHandler = std::function<void(CapturedPcm buffer, double hostSeconds)>;
    virtual ~ProcessTapHardware() = default;

    virtual ProcessTapDescription createTap(ProcessTapScope scope) = 0;
    virtual std::optional<std::uint32_t> ownProcessObjectID() = 0;
    virtual std::string defaultOutputDeviceUID() = 0;
    virtual std::string nonBluetoothOutputDeviceUID() = 0;
    virtual std::uint32_t createAggregateDevice(const std::string& outputUID, const std::string& tapUID) = 0;
    virtual std::shared_ptr<TapIOToken> startIO(std::uint32_t aggregateID, const TapFormat& format, Executor& queue,
                                                BufferHandler handler) = 0;
    // Returns the remover, or nothing when the listener could not be installed.
    virtual std::function<void()> observeDefaultOutput(Executor& queue, std::function<void()> onChange) = 0;
    virtual void stopIO(TapIOToken& token) = 0;
    virtual void destroyAggregateDevice(std::uint32_t aggregateID) = 0;
    virtual void destroyTap(std::uint32_t tapID) = 0;
    virtual bool defaultOutputIsBluetooth() = 0;
};

struct ProcessTapEvent {
    enum class Kind { started, rebuilt, failed };
    Kind kind = Kind::started;
    double sampleRate = 0;
    std::uint32_t channels = 0;
    bool excludedOwnProcess = false;
    int milliseconds = 0;
    std::optional<ProcessTapError> error;
};

// Builds the tap, the device that carries it and the running input, hands every buffer to `onBuffer` on
// `ioQueue`, and follows the default output when asked to. start() and stop() block their caller; neither
// may be called from the control queue or the IO queue.
class ProcessTapEngine {
public:
    using BufferHandler = ProcessTapHardware::BufferHandler;
    using EventHandler = std::function<void(const ProcessTapEvent&)>;

    ProcessTapEngine(ProcessTapScope scope, ProcessTapClock clock, std::shared_ptr<ProcessTapHardware> hardware,
                     Executor& ioQueue, BufferHandler onBuffer, EventHandler onEvent = {},
                     std::function<std::uint64_t()> uptimeNanoseconds = {});
    ~ProcessTapEngine();
    ProcessTapEngine(const ProcessTapEngine&) = delete;
    ProcessTapEngine& operator=(const ProcessTapEngine&) = delete;

    void start();
    void stop();
    bool isRunning();

private:
    void buildDevice();
    void teardownDevice();
    void rebuild();

    ProcessTapScope scope_;
    ProcessTapClock clock_;
    std::shared_ptr<ProcessTapHardware> hardware_;
    Executor& ioQueue_;
    BufferHandler onBuffer_;
    EventHandler onEvent_;
    std::function<std::uint64_t()> uptimeNanoseconds_;
    std::optional<ProcessTapDescription> tap_;
    std::optional<std::uint32_t> aggregateID_;
    std::shared_ptr<TapIOToken> ioToken_;
    std::function<void()> removeListener_;
    bool isRunning_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Declared last so it stops (running what is queued) before the fields above go.
    SerialExecutor controlQueue_{"capture.tap.control"};
};

} // namespace lumivane
