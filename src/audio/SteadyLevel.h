#pragma once

#include "core/concurrency/Clock.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lumivane {

// Reads an input device's volume setting on a 0…1 scale; nullopt when it cannot be read.
class InputVolumeReading {
public:
    virtual ~InputVolumeReading() = default;
    virtual std::optional<double> inputVolume(const std::optional<std::string>& deviceUID) = 0;
};

namespace InputVolumeMovement {
inline constexpr double threshold = 0.1;
bool moved(const std::vector<double>& readings);
} // namespace InputVolumeMovement

// Microphone files whose input volume moved during the recording; keyed by standardised path.
class SteadyLevelRegistry {
public:
    static SteadyLevelRegistry& shared();

    void markMoved(const std::filesystem::path& microphone);
    bool isMarkedMoved(const std::filesystem::path& microphone) const;
    void forget(const std::filesystem::path& microphone);

private:
    mutable std::mutex lock_;
    std::set<std::string> moved_;
};

// Watches the microphone's input volume during a recording: one reading at once, then one every
// `interval`; at the end, marks the file in the registry when the readings spread by 0.1 or more.
class InputVolumeSampler {
public:
    static constexpr Duration interval = std::chrono::seconds(10);
    using Log = std::function<void(const std::string&)>;

    InputVolumeSampler(std::shared_ptr<InputVolumeReading> reader, SteadyLevelRegistry& registry, Clock& clock,
                       Duration interval, Log log);
    // Stops a running watch (without marking anything).
    ~InputVolumeSampler();
    InputVolumeSampler(const InputVolumeSampler&) = delete;
    InputVolumeSampler& operator=(const InputVolumeSampler&) = delete;

    void begin(std::optional<std::string> deviceUID, const std::filesystem::path& microphone);
    std::vector<double> end();
    std::vector<double> readings() const;
    void record(std::optional<double> volume);

private:
    std::shared_ptr<InputVolumeReading> reader_;
    SteadyLevelRegistry& registry_;
    Clock& clock_;
    Duration interval_;
    Log log_;

    mutable std::mutex lock_;
    std::jthread task_;
    std::vector<double> values_;
    std::optional<std::filesystem::path> key_;
    bool loggedUnreadable_ = false;
};

namespace SteadyLeveler {
inline constexpr double targetDBFS = -23;
inline constexpr double speechFloorDBFS = -50;
inline constexpr double maximumBoostDB = 18;
inline constexpr double maximumCutDB = 12;
inline constexpr double blockSeconds = 0.1;
inline constexpr double halfWindowSeconds = 1.0;
inline constexpr double speechPercentile = 0.7;
inline constexpr double peakCeiling = 0.98;

// One gain in dB per block, steering each block's speech neighbourhood toward targetDBFS.
std::vector<double> gains(const std::vector<double>& levelsDB, const std::vector<double>& peaks);
} // namespace SteadyLeveler

class SteadyLevelError : public std::exception {
public:
    enum class Case { copyIsTheRawFile, cannotRead, cannotWrite };
    explicit SteadyLevelError(Case kind) : kind_(kind) {}
    Case kind() const { return kind_; }
    const char* what() const noexcept override;
    bool operator==(const SteadyLevelError&) const = default;

private:
    Case kind_;
};

// Levelled copies of microphone files for transcription.
namespace SteadyLevelCopy {

struct Analysis {
    std::vector<double> levels; // dB per block (−infinity for digital silence)
    std::vector<double> peaks;
    std::int64_t framesPerBlock = 0;
};

// The copy in a new private folder ("LumivaneSteadyLevel-<UUID>", owner-only); returns (copy, folder).
// The caller removes the folder. A failed copy leaves no folder.
std::pair<std::filesystem::path, std::filesystem::path> temporaryCopy(const std::filesystem::path& source);
// Writes the levelled copy as a 16-bit WAV file, created owner-only.
void write(const std::filesystem::path& source, const std::filesystem::path& destination);
Analysis analyze(const std::filesystem::path& source);

} // namespace SteadyLevelCopy

} // namespace lumivane
