#pragma once

#include "platform/audio/AudioSystem.h"

#include <cstdint>
#include <optional>

namespace lumivane {

// Turns tap buffers into the recording format (16 kHz, mono, 16-bit) and places them on a continuous
// timeline: a buffer whose host time is within the tolerance of where the previous ones end follows them
// exactly; anything further re-anchors on its own host time. Not thread-safe: one serial queue only.
class TapAudioNormalizer {
public:
    static constexpr std::uint32_t outputRate = 16000;
    // Presentation times are whole ticks of this many per second.
    static constexpr double timescale = 1'600'000;

    explicit TapAudioNormalizer(double reanchorTolerance);

    // The converted buffer with `hostSeconds` replaced by its presentation time; none when nothing is left
    // to deliver. Throws ProcessTapError::unsupportedTapFormat for an unusable input format.
    std::optional<CapturedPcm> normalize(const CapturedPcm& input, double hostSeconds);
    void reset();

    double reanchorTolerance() const { return reanchorTolerance_; }

private:
    std::vector<std::int16_t> convert(const CapturedPcm& input);

    double reanchorTolerance_;
    std::optional<std::uint32_t> inputRate_;
    std::optional<std::uint32_t> inputChannels_;
    // Resampler state carried across buffers so there is no seam: the position of the next output sample in
    // input samples from the current buffer's start (-1 means the last sample of the previous buffer).
    double position_ = 0;
    std::optional<double> previousSample_;
    std::optional<double> anchorHostSeconds_;
    std::int64_t framesSinceAnchor_ = 0;
};

} // namespace lumivane
