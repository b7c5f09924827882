#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace lumivane::testing {

// One stream of a hand-muxed media file: raw 16-bit PCM audio (interleaved), or a few frames of raw video.
struct FixtureStream {
    bool video = false;
    int sampleRate = 16000;
    int channels = 1;
    std::vector<std::int16_t> samples; // interleaved
    double startSeconds = 0;
};

// Writes a container (format chosen by the extension, e.g. ".mov") holding the streams, through libavformat.
void writeMediaFile(const std::filesystem::path& path, const std::vector<FixtureStream>& streams);

std::vector<std::int16_t> sine(int sampleRate, int channels, double seconds, double frequency, double amplitude);

} // namespace lumivane::testing
