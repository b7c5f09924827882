#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace lumivane::testing {

// The samples of a canonical 16-bit mono WAV file (44-byte header) as the channel writer assembles it.
inline std::vector<std::int16_t> readCanonicalWave(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0) throw std::runtime_error("not a WAV file");
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

inline double rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    to = std::min(to, samples.size());
    if (from >= to) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from)) / 32768.0;
}

// Index of the first 10 ms window louder than `threshold`, or -1.
inline std::int64_t onset(const std::vector<std::int16_t>& samples, double threshold) {
    for (std::size_t start = 0; start + 160 <= samples.size(); start += 160) {
        if (rms(samples, start, start + 160) > threshold) return std::int64_t(start);
    }
    return -1;
}

} // namespace lumivane::testing
