#include "audio/PCM16WaveChunk.h"

#include "audio/CaptureError.h"
#include "audio/FileOperations.h"

#include <cstring>
#include <optional>

namespace lumivane {

namespace {

std::uint32_t readU32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}
std::uint16_t readU16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}
void writeU32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void writeU16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}
bool identifierIs(const std::uint8_t* bytes, const char* identifier) { return std::memcmp(bytes, identifier, 4) == 0; }

} // namespace

PCM16WaveChunk::PCM16WaveChunk(const std::filesystem::path& path) : url(path) {
    audiofiles::MappedFile file(path);
    const std::uint8_t* bytes = file.data();
    const std::uint64_t size = file.size();
    auto invalid = [&] { return CaptureError::invalidRecoveryChunk(path); };
    if (size < 44 || !identifierIs(bytes, "RIFF") || !identifierIs(bytes + 8, "WAVE")) throw invalid();

    bool formatValid = false;
    std::optional<std::uint64_t> dataStart;
    std::uint64_t dataSize = 0;
    std::uint64_t position = 12;
    while (size - position >= 8) {
        const std::uint8_t* header = bytes + position;
        const std::uint64_t bodySize = readU32(header + 4);
        const std::uint64_t bodyStart = position + 8;
        if (bodyStart + bodySize > size) throw invalid();
        const std::uint8_t* body = bytes + bodyStart;
        if (identifierIs(header, "fmt ") && bodySize >= 16) {
            const std::uint16_t tag = readU16(body);
            formatValid = (tag == 1 || tag == 0xFFFE) && readU16(body + 2) == 1 && readU32(body + 4) == 16000 &&
                          readU16(body + 14) == 16;
        } else if (identifierIs(header, "data")) {
            dataStart = bodyStart;
            dataSize = bodySize;
        }
        position = bodyStart + bodySize + (bodySize % 2);
        if (position > size) break;
    }
    if (!dataStart || !formatValid || dataSize == 0 || dataSize % 2 != 0) throw invalid();
    dataOffset = static_cast<std::int64_t>(*dataStart);
    dataByteCount = static_cast<std::int64_t>(dataSize);
}

std::array<std::uint8_t, 44> PCM16WaveChunk::canonicalHeader(std::uint32_t dataByteCount, std::uint32_t sampleRate) {
    std::array<std::uint8_t, 44> header{};
    std::uint8_t* h = header.data();
    std::memcpy(h, "RIFF", 4);
    writeU32(h + 4, dataByteCount + 36);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    writeU32(h + 16, 16);
    writeU16(h + 20, 1);
    writeU16(h + 22, 1);
    writeU32(h + 24, sampleRate);
    writeU32(h + 28, sampleRate * 2);
    writeU16(h + 32, 2);
    writeU16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    writeU32(h + 40, dataByteCount);
    return header;
}

} // namespace lumivane
