#include "audio/AudioFormat.h"

#include <cmath>
#include <cstdio>

namespace lumivane {

int bytesPerSample(AudioSampleType type) {
    switch (type) {
    case AudioSampleType::int16: return 2;
    case AudioSampleType::int32: return 4;
    case AudioSampleType::float32: return 4;
    case AudioSampleType::float64: return 8;
    }
    return 0;
}

std::optional<AudioFormat> AudioFormat::make(double sampleRate, int channelCount, AudioSampleType sampleType,
                                             bool interleaved, std::optional<std::uint32_t> channelLayoutTag) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0 || channelCount < 1 || channelCount > 64) {
        return std::nullopt;
    }
    AudioFormat format;
    format.sampleRate_ = sampleRate;
    format.channelCount_ = channelCount;
    format.sampleType_ = sampleType;
    // A single channel has nothing to interleave; treat both spellings as one format.
    format.interleaved_ = channelCount == 1 ? true : interleaved;
    format.channelLayoutTag_ = channelLayoutTag;
    return format;
}

std::optional<AudioFormat> AudioFormat::pcm16Mono(double sampleRate) {
    return make(sampleRate, 1, AudioSampleType::int16, true);
}

std::string AudioFormat::description() const {
    const char* type = "Int16";
    switch (sampleType_) {
    case AudioSampleType::int16: type = "Int16"; break;
    case AudioSampleType::int32: type = "Int32"; break;
    case AudioSampleType::float32: type = "Float32"; break;
    case AudioSampleType::float64: type = "Float64"; break;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%g Hz, %d ch, %s, %s", sampleRate_, channelCount_, type,
                  interleaved_ ? "interleaved" : "deinterleaved");
    std::string result = text;
    if (channelLayoutTag_) {
        std::snprintf(text, sizeof text, ", layout tag 0x%X", *channelLayoutTag_);
        result += text;
    }
    return result;
}

} // namespace lumivane
