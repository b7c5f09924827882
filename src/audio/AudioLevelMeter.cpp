#include "audio/AudioLevelMeter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace lumivane {

std::optional<AudioLevelChannel> audioLevelChannelFromRaw(int raw) {
    if (raw == 0) return AudioLevelChannel::microphone;
    if (raw == 1) return AudioLevelChannel::system;
    return std::nullopt;
}

namespace {

double decibelsOfMean(double sum, std::int64_t count) {
    const double mean = sum / static_cast<double>(count);
    if (mean > 0 && std::isfinite(mean)) {
        return std::max(10 * std::log10(mean), AudioLevelMath::silenceDecibels);
    }
    return AudioLevelMath::silenceDecibels;
}

} // namespace

double AudioLevelMath::rmsDecibels(const std::int16_t* samples, std::int64_t count) {
    if (count <= 0) return silenceDecibels;
    double sum = 0;
    if (samples != nullptr) {
        for (std::int64_t i = 0; i < count; ++i) {
            const double value = static_cast<double>(samples[i]) / 32768.0;
            sum += value * value;
        }
    }
    return decibelsOfMean(sum, count);
}

double AudioLevelMath::rmsDecibels(const float* samples, std::int64_t count) {
    if (count <= 0) return silenceDecibels;
    double sum = 0;
    if (samples != nullptr) {
        for (std::int64_t i = 0; i < count; ++i) {
            const double value = samples[i];
            sum += value * value;
        }
    }
    return decibelsOfMean(sum, count);
}

double AudioLevelMath::normalizedLevel(double decibels) {
    if (std::isnan(decibels)) return 0;
    if (std::isinf(decibels)) return decibels > 0 ? 1 : 0;
    if (decibels <= floorDecibels) return 0;
    return std::pow((std::min(decibels, 0.0) + 60) / 60, curveExponent);
}

namespace {
double nonNegativeTime(double value) { return (std::isnan(value) || value < 0) ? 0 : value; }
} // namespace

AudioLevelSmoother::AudioLevelSmoother(double attackTime, double releaseTime)
    : attackTime_(nonNegativeTime(attackTime)), releaseTime_(nonNegativeTime(releaseTime)) {}

double AudioLevelSmoother::update(double target, double elapsed) {
    double clamped = target;
    if (!std::isfinite(clamped) || clamped <= 0) clamped = 0;
    if (clamped > 1) clamped = 1;
    const double timeConstant = clamped > value_ ? attackTime_ : releaseTime_;
    double coefficient = 1;
    if (timeConstant > 0) {
        const double t = (std::isfinite(elapsed) && elapsed > 0) ? elapsed : 0;
        coefficient = 1 - std::exp(-t / timeConstant);
    }
    double next = value_ + (clamped - value_) * coefficient;
    if (next < 0.001) next = 0;
    value_ = next;
    return value_;
}

double AudioLevelSmoother::released(double interval) const {
    if (!(releaseTime_ > 0)) return 0;
    double t = interval;
    if (!std::isfinite(t)) return 0;
    if (t < 0) t = 0;
    const double result = value_ * std::exp(-t / releaseTime_);
    return result < 0.001 ? 0 : result;
}

AudioLevelThrottle::AudioLevelThrottle(double maximumPerSecond)
    : minimumInterval_(1.0 / std::max(maximumPerSecond, 0.001)) {}

bool AudioLevelThrottle::shouldPublish(double now) {
    if (lastPublishedAt_ && now - *lastPublishedAt_ < minimumInterval_) return false;
    lastPublishedAt_ = now;
    return true;
}

double AudioLevelMeter::systemUptime() {
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

AudioLevelMeter::AudioLevelMeter(PublishHandler onPublish, double maximumUpdatesPerSecond, AudioLevelSmoother smoother,
                                 Clock clock)
    : clock_(std::move(clock)),
      onPublish_(std::move(onPublish)),
      initialThrottle_(maximumUpdatesPerSecond),
      initialSmoother_(smoother.attackTime(), smoother.releaseTime()),
      throttle_(initialThrottle_),
      channels_{ChannelState{initialSmoother_}, ChannelState{initialSmoother_}} {}

void AudioLevelMeter::ingest(const PCMBuffer& buffer, AudioLevelChannel channel) {
    const std::int64_t frames = buffer.frameLength();
    const double rate = buffer.format().sampleRate();
    if (frames == 0 || !(rate > 0)) return;
    std::int64_t samples = frames;
    if (buffer.format().isInterleaved()) samples *= buffer.format().channelCount();
    double decibels = 0;
    if (const auto* data = buffer.int16Data()) {
        decibels = AudioLevelMath::rmsDecibels(data, samples);
    } else if (const auto* data = buffer.floatData()) {
        decibels = AudioLevelMath::rmsDecibels(data, samples);
    } else {
        return;
    }
    ingest(decibels, static_cast<double>(frames) / rate, channel);
}

void AudioLevelMeter::ingest(double decibels, double duration, AudioLevelChannel channel) {
    const double now = clock_();
    std::shared_ptr<const ReadingObserver> observer;
    bool publish = false;
    double combined = 0;
    {
        std::lock_guard guard(lock_);
        observer = readingObserver_;
        const double level = AudioLevelMath::normalizedLevel(decibels);
        auto& state = channels_[static_cast<std::size_t>(rawValue(channel))];
        state.smoother.update(level, duration);
        state.lastHeardAt = now;
        state.lastDuration = (std::isnan(duration) || duration < 0) ? 0 : duration;

        for (const auto& each : channels_) {
            if (!each.lastHeardAt) continue;
            const double since = now - *each.lastHeardAt - each.lastDuration;
            combined = std::max(combined, each.smoother.released(since));
        }
        if (throttle_.shouldPublish(now)) {
            publish = true;
            if (lastPublished_) {
                if (combined != 0 && std::abs(*lastPublished_ - combined) < 0.005) publish = false;
                if (combined == 0 && *lastPublished_ == 0) publish = false;
            }
            if (publish) lastPublished_ = combined;
        }
    }
    if (observer && *observer) (*observer)(channel, decibels, duration);
    if (publish && onPublish_) onPublish_(combined);
}

void AudioLevelMeter::observeReadings(ReadingObserver observer) {
    auto shared = observer ? std::make_shared<const ReadingObserver>(std::move(observer)) : nullptr;
    std::lock_guard guard(lock_);
    readingObserver_ = std::move(shared);
}

void AudioLevelMeter::reset() {
    std::lock_guard guard(lock_);
    throttle_ = initialThrottle_;
    channels_ = {ChannelState{initialSmoother_}, ChannelState{initialSmoother_}};
    lastPublished_.reset();
}

} // namespace lumivane
