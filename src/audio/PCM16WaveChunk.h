#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace lumivane {

// One WAV file accepted as 16 kHz mono 16-bit PCM with a non-empty, even data body; remembers where
// the samples lie. Reads both chunk files and assembled channel files.
struct PCM16WaveChunk {
    std::filesystem::path url;
    std::int64_t dataOffset = 0;
    std::int64_t dataByteCount = 0;

    // Throws the file system's error when the file cannot be read, CaptureError::invalidRecoveryChunk
    // when it is not a valid chunk.
    explicit PCM16WaveChunk(const std::filesystem::path& url);

    std::int64_t frames() const { return dataByteCount / 2; }

    // The canonical 44-byte header of an assembled file. Requires dataByteCount + 36 and
    // sampleRate × 2 to fit in 32 bits.
    static std::array<std::uint8_t, 44> canonicalHeader(std::uint32_t dataByteCount, std::uint32_t sampleRate);
};

} // namespace lumivane
