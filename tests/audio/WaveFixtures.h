#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivane::testing {

// Little-endian building blocks of RIFF/WAVE files for hand-made fixtures.
std::string u16(std::uint16_t value);
std::string u32(std::uint32_t value);
std::string subChunk(const std::string& identifier, const std::string& body);
std::string fmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);
// A RIFF/WAVE file of the given sub-chunks.
std::string waveFile(const std::vector<std::string>& subChunks);
// A 16 kHz mono 16-bit chunk holding `frames` samples, sample i = (seed + i) mod 30000.
std::string pcmChunk(std::int64_t frames, int seed = 0);
std::string samplesOf(std::int64_t frames, int seed = 0);

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);
unsigned permissionsOf(const std::filesystem::path& path);

} // namespace lumivane::testing
