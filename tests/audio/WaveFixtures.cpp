#include "WaveFixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace lumivane::testing {

std::string u16(std::uint16_t value) { return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }
std::string u32(std::uint32_t value) { return u16(static_cast<std::uint16_t>(value & 0xFFFF)) + u16(static_cast<std::uint16_t>(value >> 16)); }

std::string subChunk(const std::string& identifier, const std::string& body) {
    std::string chunk = identifier + u32(static_cast<std::uint32_t>(body.size())) + body;
    if (body.size() % 2 == 1) chunk += '\0';
    return chunk;
}

std::string fmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    return u16(tag) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits);
}

std::string waveFile(const std::vector<std::string>& subChunks) {
    std::string body = "WAVE";
    for (const auto& chunk : subChunks) body += chunk;
    return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string samplesOf(std::int64_t frames, int seed) {
    std::string samples;
    samples.reserve(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t i = 0; i < frames; ++i) samples += u16(static_cast<std::uint16_t>((seed + i) % 30000));
    return samples;
}

std::string pcmChunk(std::int64_t frames, int seed) {
    return waveFile({subChunk("fmt ", fmtBody(1, 1, 16000, 16)), subChunk("data", samplesOf(frames, seed))});
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

unsigned permissionsOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

} // namespace lumivane::testing
