#include "capture/TapAudioNormalizer.h"

#include "capture/ProcessTapError.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

TapAudioNormalizer::TapAudioNormalizer(double reanchorTolerance) : reanchorTolerance_(reanchorTolerance) {}

void TapAudioNormalizer::reset() {
    position_ = 0;
    previousSample_.reset();
    anchorHostSeconds_.reset();
    framesSinceAnchor_ = 0;
}

std::vector<std::int16_t> TapAudioNormalizer::convert(const CapturedPcm& input) {
    const auto frames = input.frames();
    std::vector<double> mono(std::size_t(frames), 0.0);
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        double sum = 0;
        for (std::uint32_t channel = 0; channel < input.channels; ++channel) {
            sum += input.samples[std::size_t(frame) * input.channels + channel];
        }
        mono[std::size_t(frame)] = sum / input.channels;
    }
    std::vector<std::int16_t> output;
    if (input.sampleRate == outputRate) {
        output.reserve(mono.size());
        for (double value : mono) output.push_back(std::int16_t(std::lround(value)));
        return output;
    }
    // Linear interpolation; the position and the last input sample carry into the next buffer.
    const double step = double(input.sampleRate) / outputRate;
    auto sampleAt = [&](std::int64_t index) {
        if (index < 0) return previousSample_.value_or(mono.front());
        return mono[std::size_t(index)];
    };
    double position = previousSample_ ? position_ : std::max(0.0, position_);
    output.reserve(std::size_t(double(frames) / step) + 2);
    while (position <= double(frames - 1)) {
        const auto below = std::int64_t(std::floor(position));
        const double fraction = position - double(below);
        const double value = below + 1 < frames ? sampleAt(below) + (sampleAt(below + 1) - sampleAt(below)) * fraction
                                                : sampleAt(below);
        output.push_back(std::int16_t(std::lround(std::clamp(value, -32768.0, 32767.0))));
        position += step;
    }
    position_ = position - double(frames);
    previousSample_ = mono.back();
    return output;
}

std::optional<CapturedPcm> TapAudioNormalizer::normalize(const CapturedPcm& input, double hostSeconds) {
    if (input.frames() == 0) return std::nullopt;
    if (input.sampleRate == 0 || input.channels == 0) throw ProcessTapError::unsupportedTapFormat();
    if (inputRate_ != input.sampleRate || inputChannels_ != input.channels) {
        // A new input format starts a clean converter and a new run on the timeline.
        inputRate_ = input.sampleRate;
        inputChannels_ = input.channels;
        reset();
    }
    CapturedPcm output;
    output.sampleRate = outputRate;
    output.channels = 1;
    output.samples = convert(input);
    if (output.samples.empty()) return std::nullopt;

    double time = hostSeconds;
    const auto frames = std::int64_t(output.samples.size());
    if (anchorHostSeconds_) {
        const double expected = *anchorHostSeconds_ + double(framesSinceAnchor_) / outputRate;
        if (std::fabs(expected - hostSeconds) <= reanchorTolerance_) {
            time = expected;
            framesSinceAnchor_ += frames;
        } else {
            anchorHostSeconds_ = hostSeconds;
            framesSinceAnchor_ = frames;
        }
    } else {
        anchorHostSeconds_ = hostSeconds;
        framesSinceAnchor_ = frames;
    }
    output.hostSeconds = std::round(time * timescale) / timescale;
    return output;
}

} // namespace lumivane
