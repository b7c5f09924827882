#pragma once

#include "audio/AudioFormat.h"
#include "audio/PCMBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SwrContext;

namespace lumivane {

// A streaming sample-rate, channel and sample-type converter between two PCM formats (libswresample).
// It is never told that the stream ended: resampler history carries from one buffer to the next, and
// frames it holds back come out with later input.
class AudioConverter {
public:
    // Nullptr when libswresample cannot convert between the two formats.
    static std::unique_ptr<AudioConverter> make(const AudioFormat& source, const AudioFormat& target);
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    // Output channel i takes input channel map[i] alone. Only the one-channel map {k} is supported:
    // it makes a mono output of a single input channel, with no mixing. Returns false if refused.
    bool setChannelMap(const std::vector<int>& map);

    // Converts `input` and appends the output to `output` after its current length, up to its
    // capacity. Returns the frames appended; negative on a conversion failure.
    std::int64_t convert(const PCMBuffer& input, PCMBuffer& output);

    const AudioFormat& sourceFormat() const { return source_; }
    const AudioFormat& targetFormat() const { return target_; }

private:
    AudioConverter(const AudioFormat& source, const AudioFormat& target) : source_(source), target_(target) {}
    bool configure(bool singleInputChannel);

    AudioFormat source_;
    AudioFormat target_;
    SwrContext* context_ = nullptr;
    int mappedChannel_ = -1;
    std::vector<std::uint8_t> scratch_;
};

} // namespace lumivane
