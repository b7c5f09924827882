#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

namespace lumivane {

// An audio file's on-disk format, length and size.
struct AudioFileReport {
    std::filesystem::path url;
    double sampleRate = 0;
    int channelCount = 0;
    bool isLinearPCM = false;
    std::uint32_t bitsPerChannel = 0;
    std::int64_t frameCount = 0;
    double duration = 0;
    std::int64_t fileSizeBytes = 0;

    bool operator==(const AudioFileReport&) const = default;
};

struct DualChannelAudioReport {
    AudioFileReport microphone;
    AudioFileReport system;
    bool operator==(const DualChannelAudioReport&) const = default;
};

// Why an audio file is not a usable recording channel.
class AudioInspectionError : public std::exception {
public:
    enum class Case { fileNotFound, unexpectedSampleRate, unexpectedChannelCount, unexpectedEncoding, tooShort };

    static AudioInspectionError fileNotFound(const std::filesystem::path& url);
    static AudioInspectionError unexpectedSampleRate(const std::filesystem::path& url, double sampleRate);
    static AudioInspectionError unexpectedChannelCount(const std::filesystem::path& url, int channels);
    static AudioInspectionError unexpectedEncoding(const std::filesystem::path& url, std::uint32_t bitsPerChannel);
    static AudioInspectionError tooShort(const std::filesystem::path& url, double duration, double minimum);

    Case kind() const { return kind_; }
    const std::filesystem::path& url() const { return url_; }
    const std::string& errorDescription() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    AudioInspectionError(Case kind, std::filesystem::path url, std::string message)
        : kind_(kind), url_(std::move(url)), message_(std::move(message)) {}
    Case kind_;
    std::filesystem::path url_;
    std::string message_;
};

// Opens audio files and reports their format; checks recorded channel files against the capture format.
namespace AudioFileInspector {

// Accepts any file FFmpeg can open. Throws AudioInspectionError::fileNotFound, FFmpegError, or the file
// system's error.
AudioFileReport inspect(const std::filesystem::path& url);

// Inspects both files, then checks each: 16 kHz (±1 Hz), mono, 16-bit linear PCM, at least `minimumDuration`.
DualChannelAudioReport validateDualChannel(const std::filesystem::path& microphoneURL,
                                           const std::filesystem::path& systemURL, double minimumDuration);

} // namespace AudioFileInspector

} // namespace lumivane
