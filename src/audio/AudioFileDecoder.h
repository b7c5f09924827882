#pragma once

#include "audio/AudioFormat.h"
#include "audio/PCMBuffer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace lumivane {

// Streams the audio of any file FFmpeg reads (audio or video containers), decoded and converted to one
// output format. With several audio streams, either the first is read or all are mixed into one,
// aligned on their time stamps. Memory stays bounded by a few packets whatever the file's length.
class AudioFileDecoder {
public:
    enum class Streams { first, mixAll };

    // Throws FFmpegError when the file cannot be opened or read, or has no audio stream
    // (code AVERROR_STREAM_NOT_FOUND).
    AudioFileDecoder(const std::filesystem::path& url, const AudioFormat& output, Streams streams = Streams::first);
    ~AudioFileDecoder();
    AudioFileDecoder(const AudioFileDecoder&) = delete;
    AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

    // Number of audio streams in the file.
    int audioStreamCount() const;
    // The container's duration in seconds, when it states one.
    std::optional<double> durationSeconds() const;
    // The first read stream's own sample rate and channel count.
    double sourceSampleRate() const;
    int sourceChannelCount() const;

    // Fills `buffer` (of the output format) from its start with up to its capacity; returns the frames
    // read, 0 at the end of the audio. Throws FFmpegError when decoding fails.
    std::int64_t read(PCMBuffer& buffer);
    // Seconds of output read so far.
    double positionSeconds() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace lumivane
