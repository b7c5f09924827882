#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumivane {

// Failures of the call-audio tap. The status is the sound server's error number (0 when it gave none,
// -1 when the failure had no number of its own).
class ProcessTapError : public std::runtime_error {
public:
    enum class Case {
        tapCreationFailed,
        tapFormatUnavailable,
        noDefaultOutputDevice,
        aggregateDeviceCreationFailed,
        ioProcCreationFailed,
        deviceStartFailed,
        rebuildFailed,
        unsupportedTapFormat,
        noAudioDelivered,
    };

    ProcessTapError(Case value, std::int32_t status = 0);

    static ProcessTapError tapCreationFailed(std::int32_t status) { return {Case::tapCreationFailed, status}; }
    static ProcessTapError tapFormatUnavailable(std::int32_t status) { return {Case::tapFormatUnavailable, status}; }
    static ProcessTapError noDefaultOutputDevice(std::int32_t status) { return {Case::noDefaultOutputDevice, status}; }
    static ProcessTapError aggregateDeviceCreationFailed(std::int32_t status) {
        return {Case::aggregateDeviceCreationFailed, status};
    }
    static ProcessTapError ioProcCreationFailed(std::int32_t status) { return {Case::ioProcCreationFailed, status}; }
    static ProcessTapError deviceStartFailed(std::int32_t status) { return {Case::deviceStartFailed, status}; }
    static ProcessTapError rebuildFailed(std::int32_t status) { return {Case::rebuildFailed, status}; }
    static ProcessTapError unsupportedTapFormat() { return {Case::unsupportedTapFormat}; }
    static ProcessTapError noAudioDelivered() { return {Case::noAudioDelivered}; }

    Case errorCase() const { return case_; }
    std::int32_t status() const { return status_; }
    // Short ASCII code for diagnostics logs ("tapCreate:-50", "silentTap").
    std::string logCode() const;
    static std::string description(Case value, std::int32_t status);

    friend bool operator==(const ProcessTapError& a, const ProcessTapError& b) {
        return a.case_ == b.case_ && a.status_ == b.status_;
    }

    // The status a missing own-process stream is reported with.
    static constexpr std::int32_t badObjectStatus = 560947818; // '!obj'

private:
    Case case_;
    std::int32_t status_;
};

} // namespace lumivane
