#pragma once

#include "audio/AudioFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace lumivane {

// A block of PCM audio in one `AudioFormat`: room for `frameCapacity` frames, of which the first
// `frameLength` are valid. Interleaved audio has one plane; deinterleaved audio one plane per channel.
// Samples start zeroed.
class PCMBuffer {
public:
    // Nullopt when the capacity is not positive or too large to allocate.
    static std::optional<PCMBuffer> make(const AudioFormat& format, std::int64_t frameCapacity);

    const AudioFormat& format() const { return format_; }
    std::int64_t frameCapacity() const { return frameCapacity_; }
    std::int64_t frameLength() const { return frameLength_; }
    // Clamped to the capacity.
    void setFrameLength(std::int64_t frames);

    std::uint8_t* plane(int index) { return planes_.at(static_cast<std::size_t>(index)).data(); }
    const std::uint8_t* plane(int index) const { return planes_.at(static_cast<std::size_t>(index)).data(); }

    // Typed views of the first plane; null when the samples are of another type.
    std::int16_t* int16Data();
    const std::int16_t* int16Data() const;
    float* floatData();
    const float* floatData() const;

private:
    PCMBuffer(const AudioFormat& format, std::int64_t capacity);
    AudioFormat format_;
    std::int64_t frameCapacity_ = 0;
    std::int64_t frameLength_ = 0;
    std::vector<std::vector<std::uint8_t>> planes_;
};

} // namespace lumivane
