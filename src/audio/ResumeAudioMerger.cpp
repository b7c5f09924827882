#include "audio/ResumeAudioMerger.h"

#include "audio/CaptureError.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

namespace lumivane::ResumeAudioMerger {

namespace {

std::string message(MergeError::Case kind) {
    switch (kind) {
    case MergeError::Case::mergedShorterThanOriginal:
        return "The merged recording came out shorter than the original, so the original was kept instead.";
    case MergeError::Case::missingChannel:
        return "A resumed audio channel is missing. The recording was kept for recovery.";
    }
    return {};
}

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file)
            std::fclose(file);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint32_t read32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void put32(unsigned char* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xff);
}

// The format block and where the samples lie in one WAV file.
struct WaveLayout {
    std::string format;
    long dataOffset = 0;
    std::uint32_t dataBytes = 0;
};

File openReading(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT)
            throw MergeError(MergeError::Case::missingChannel);
        throw std::system_error(errno, std::generic_category(), path.string());
    }
    File file(::fdopen(descriptor, "rb"));
    if (!file) {
        ::close(descriptor);
        throw std::system_error(errno, std::generic_category(), path.string());
    }
    return file;
}

WaveLayout layout(std::FILE* file, const std::filesystem::path& path) {
    unsigned char header[12];
    if (std::fread(header, 1, 12, file) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        throw CaptureError::invalidRecoveryArtifact(path);
    WaveLayout found;
    bool haveFormat = false;
    for (;;) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, 8, file) != 8)
            throw CaptureError::invalidRecoveryArtifact(path);
        const std::uint32_t size = read32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            found.format.resize(size);
            if (std::fread(found.format.data(), 1, size, file) != size)
                throw CaptureError::invalidRecoveryArtifact(path);
            haveFormat = true;
            if (size % 2 == 1)
                std::fseek(file, 1, SEEK_CUR);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                throw CaptureError::invalidRecoveryArtifact(path);
            found.dataOffset = std::ftell(file);
            found.dataBytes = size;
            return found;
        } else {
            std::fseek(file, static_cast<long>(size + (size % 2)), SEEK_CUR);
        }
    }
}

void copyBytes(std::FILE* from, std::FILE* to, std::uint64_t count, const std::filesystem::path& path) {
    std::array<char, 65536> buffer{};
    while (count > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        const auto got = std::fread(buffer.data(), 1, want, from);
        if (got == 0)
            break; // a header that promises more than the file holds: take what is there
        if (std::fwrite(buffer.data(), 1, got, to) != got)
            throw std::system_error(errno, std::generic_category(), path.string());
        count -= got;
    }
}

} // namespace

MergeError::MergeError(Case kind) : std::runtime_error(message(kind)), kind_(kind) {}

void merge(const std::filesystem::path& existing, const std::filesystem::path& appending) {
    auto original = openReading(existing);
    auto added = openReading(appending);
    const auto first = layout(original.get(), existing);
    const auto second = layout(added.get(), appending);
    if (first.format != second.format)
        throw CaptureError::invalidRecoveryArtifact(appending);
    const std::uint64_t total = static_cast<std::uint64_t>(first.dataBytes) + second.dataBytes;
    if (total + 36 + first.format.size() > 0xFFFFFFFFull)
        throw CaptureError::audioTooLargeForWave(existing, static_cast<std::int64_t>(total));

    const auto temporary = std::filesystem::path(existing.string() + ".merging");
    std::filesystem::remove(temporary);
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw std::system_error(errno, std::generic_category(), temporary.string());
    File output(::fdopen(descriptor, "wb"));
    if (!output) {
        ::close(descriptor);
        throw std::system_error(errno, std::generic_category(), temporary.string());
    }
    try {
        std::string header = "RIFF0000WAVEfmt ";
        unsigned char size[4];
        put32(size, static_cast<std::uint32_t>(first.format.size()));
        header.append(reinterpret_cast<const char*>(size), 4);
        header += first.format;
        header += "data";
        put32(size, static_cast<std::uint32_t>(total));
        header.append(reinterpret_cast<const char*>(size), 4);
        put32(size, static_cast<std::uint32_t>(header.size() - 8 + total));
        header.replace(4, 4, reinterpret_cast<const char*>(size), 4);
        if (std::fwrite(header.data(), 1, header.size(), output.get()) != header.size())
            throw std::system_error(errno, std::generic_category(), temporary.string());
        std::fseek(original.get(), first.dataOffset, SEEK_SET);
        copyBytes(original.get(), output.get(), first.dataBytes, temporary);
        std::fseek(added.get(), second.dataOffset, SEEK_SET);
        copyBytes(added.get(), output.get(), second.dataBytes, temporary);
        if (std::fflush(output.get()) != 0 || ::fsync(::fileno(output.get())) != 0)
            throw std::system_error(errno, std::generic_category(), temporary.string());
        output.reset();
        const auto mergedSize = std::filesystem::file_size(temporary);
        const auto originalSize = std::filesystem::file_size(existing);
        if (mergedSize < originalSize)
            throw MergeError(MergeError::Case::mergedShorterThanOriginal);
        std::filesystem::rename(temporary, existing);
    } catch (...) {
        output.reset();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
    std::error_code ignored;
    std::filesystem::remove(appending, ignored);
}

void mergePair(const std::filesystem::path& microphone, const std::filesystem::path& appendingMicrophone,
               const std::filesystem::path& system, const std::filesystem::path& appendingSystem) {
    std::error_code error;
    if (!std::filesystem::exists(appendingMicrophone, error) || !std::filesystem::exists(appendingSystem, error))
        throw MergeError(MergeError::Case::missingChannel);
    merge(microphone, appendingMicrophone);
    merge(system, appendingSystem);
}

} // namespace lumivane::ResumeAudioMerger
