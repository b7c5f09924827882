#pragma once

#include "audio/MediaTime.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lumivane {

// Core Audio's description of a linear PCM stream, as capture sources report raw audio.
struct AudioStreamDescription {
    static constexpr std::uint32_t linearPCM = 0x6C70636D; // 'lpcm'
    static constexpr std::uint32_t flagIsFloat = 1u << 0;
    static constexpr std::uint32_t flagIsBigEndian = 1u << 1;
    static constexpr std::uint32_t flagIsSignedInteger = 1u << 2;
    static constexpr std::uint32_t flagIsPacked = 1u << 3;
    static constexpr std::uint32_t flagIsNonInterleaved = 1u << 5;

    double sampleRate = 0;
    std::uint32_t formatID = linearPCM;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 1;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
};

// What a sample buffer says about its contents.
struct AudioFormatDescription {
    enum class MediaType { audio, other };
    MediaType mediaType = MediaType::audio;
    std::optional<AudioStreamDescription> stream;
    // The channel layout tag, when the source names one (count in the lower 16 bits).
    std::optional<std::uint32_t> channelLayoutTag;
};

// A captured block of raw audio with its presentation time: one byte plane when interleaved, one
// per channel otherwise.
struct AudioSampleBuffer {
    bool dataReady = true;
    std::optional<AudioFormatDescription> formatDescription;
    std::int64_t sampleCount = 0; // frames
    MediaTime presentationTime;
    std::vector<std::vector<std::uint8_t>> planes;
};

} // namespace lumivane
