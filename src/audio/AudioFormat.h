#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumivane {

// The sample representations the audio path understands. Integers are signed, all little-endian.
enum class AudioSampleType { int16, int32, float32, float64 };

int bytesPerSample(AudioSampleType type);

// Core Audio's "discrete channels in order" layout family: the tag 147 in the upper 16 bits, the
// channel count in the lower 16 bits. Audio in such a layout has no speaker positions to mix by.
constexpr std::uint32_t kChannelLayoutTagDiscreteInOrder = 147u << 16;
constexpr bool isDiscreteInOrderLayout(std::uint32_t tag) { return (tag & 0xFFFF0000u) == kChannelLayoutTagDiscreteInOrder; }

// Linear PCM audio format: rate, channels, sample type, interleaving and, for three or more channels,
// an optional channel layout tag. Two formats are equal when every field is.
class AudioFormat {
public:
    // Nullopt when the values cannot describe audio (rate not finite or not above 0, no channels).
    static std::optional<AudioFormat> make(double sampleRate, int channelCount, AudioSampleType sampleType,
                                           bool interleaved, std::optional<std::uint32_t> channelLayoutTag = std::nullopt);

    // 16-bit signed mono interleaved at `sampleRate`: the format every channel file is written in.
    static std::optional<AudioFormat> pcm16Mono(double sampleRate);

    double sampleRate() const { return sampleRate_; }
    int channelCount() const { return channelCount_; }
    AudioSampleType sampleType() const { return sampleType_; }
    bool isInterleaved() const { return interleaved_; }
    std::optional<std::uint32_t> channelLayoutTag() const { return channelLayoutTag_; }

    int bytesPerSample() const { return lumivane::bytesPerSample(sampleType_); }
    // Bytes of one frame in one buffer plane: all channels when interleaved, one channel otherwise.
    int bytesPerFrame() const { return interleaved_ ? bytesPerSample() * channelCount_ : bytesPerSample(); }
    // Number of separate sample planes a buffer of this format holds.
    int planeCount() const { return interleaved_ ? 1 : channelCount_; }

    // A readable summary, e.g. "48000 Hz, 2 ch, Float32, interleaved".
    std::string description() const;

    bool operator==(const AudioFormat&) const = default;

private:
    AudioFormat() = default;
    double sampleRate_ = 0;
    int channelCount_ = 0;
    AudioSampleType sampleType_ = AudioSampleType::int16;
    bool interleaved_ = true;
    std::optional<std::uint32_t> channelLayoutTag_;
};

} // namespace lumivane
