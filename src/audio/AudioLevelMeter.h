#pragma once

#include "audio/PCMBuffer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace lumivane {

// The two channels of a recording as the level meter counts them; the raw value indexes its state.
enum class AudioLevelChannel : int { microphone = 0, system = 1 };

inline constexpr std::array<AudioLevelChannel, 2> allAudioLevelChannels{AudioLevelChannel::microphone,
                                                                         AudioLevelChannel::system};
inline constexpr int rawValue(AudioLevelChannel channel) { return static_cast<int>(channel); }
std::optional<AudioLevelChannel> audioLevelChannelFromRaw(int raw);

// Decibel readings of sample runs and the display curve that maps them to 0…1.
namespace AudioLevelMath {
inline constexpr double floorDecibels = -60;
inline constexpr double silenceDecibels = -120;
inline constexpr double curveExponent = 1.5;

double rmsDecibels(const std::int16_t* samples, std::int64_t count);
double rmsDecibels(const float* samples, std::int64_t count);
double normalizedLevel(double decibels);
} // namespace AudioLevelMath

// Attack/release smoothing of a 0…1 level over the real time the audio covered.
class AudioLevelSmoother {
public:
    AudioLevelSmoother(double attackTime, double releaseTime);

    double attackTime() const { return attackTime_; }
    double releaseTime() const { return releaseTime_; }
    double value() const { return value_; }

    double update(double target, double elapsed);
    // What the value would decay to after `interval` seconds of release; changes nothing.
    double released(double interval) const;
    void reset() { value_ = 0; }

    bool operator==(const AudioLevelSmoother&) const = default;

private:
    double attackTime_;
    double releaseTime_;
    double value_ = 0;
};

// Lets at most `maximumPerSecond` publications through per second of the caller's clock.
class AudioLevelThrottle {
public:
    explicit AudioLevelThrottle(double maximumPerSecond);

    double minimumInterval() const { return minimumInterval_; }
    std::optional<double> lastPublishedAt() const { return lastPublishedAt_; }

    bool shouldPublish(double now);
    void reset() { lastPublishedAt_.reset(); }

    bool operator==(const AudioLevelThrottle&) const = default;

private:
    double minimumInterval_;
    std::optional<double> lastPublishedAt_;
};

// The live input level of a recording: one smoother per channel, combined into one level that is
// published at a limited rate and only when it moved noticeably. Every raw reading also goes to an
// optional observer. Safe to call from any thread; callbacks run after the lock is released.
class AudioLevelMeter {
public:
    using Clock = std::function<double()>;
    using PublishHandler = std::function<void(double level)>;
    using ReadingObserver = std::function<void(AudioLevelChannel, double decibels, double duration)>;

    // Seconds of a monotonic clock (system uptime).
    static double systemUptime();

    explicit AudioLevelMeter(PublishHandler onPublish, double maximumUpdatesPerSecond = 15,
                             AudioLevelSmoother smoother = AudioLevelSmoother(0.03, 0.3),
                             Clock clock = &AudioLevelMeter::systemUptime);

    AudioLevelMeter(const AudioLevelMeter&) = delete;
    AudioLevelMeter& operator=(const AudioLevelMeter&) = delete;

    void ingest(const PCMBuffer& buffer, AudioLevelChannel channel);
    void ingest(double decibels, double duration, AudioLevelChannel channel);
    void observeReadings(ReadingObserver observer);
    void reset();

private:
    struct ChannelState {
        AudioLevelSmoother smoother;
        std::optional<double> lastHeardAt;
        double lastDuration = 0;
    };

    const Clock clock_;
    const PublishHandler onPublish_;
    const AudioLevelThrottle initialThrottle_;
    const AudioLevelSmoother initialSmoother_;

    std::mutex lock_;
    AudioLevelThrottle throttle_;
    std::array<ChannelState, 2> channels_;
    std::optional<double> lastPublished_;
    std::shared_ptr<const ReadingObserver> readingObserver_;
};

} // namespace lumivane
