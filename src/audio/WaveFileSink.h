#pragma once

#include "audio/AudioConverter.h"
#include "audio/AudioFormat.h"
#include "audio/AudioLevelMeter.h"
#include "audio/AudioSampleBuffer.h"
#include "audio/MediaTime.h"
#include "audio/PCMBuffer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace lumivane {

// Writes one capture channel of a recording so that it survives a crash: 16-bit mono audio at the
// sink's rate, placed on the recording's shared timeline, kept as numbered WAV chunks
// ("<folder>/.<stem>.chunks/000000.wav", …) that are joined into the channel file at finish().
// Closed chunks are complete and synced; the open chunk's header is kept current after every write,
// so a crash loses at most what the disk had not yet taken of the open chunk.
//
// Not thread-safe: call each sink from one serial context.
class WaveFileSink {
public:
    // "<folder>/.<stem>.chunks" for "<folder>/<stem>.<ext>": the folder the live transcriber, recovery
    // and retention find a channel's chunks in.
    static std::filesystem::path chunkDirectory(const std::filesystem::path& url);
    // "%06d.wav" of a chunk index.
    static std::string chunkFileName(std::int64_t index);

    // Creates the chunk folder (0700); the meeting folder must exist. Throws CaptureError
    // (cannotCreateAudioFormat, invalidChunkDuration, chunkDirectoryAlreadyExists,
    // finalAudioAlreadyExists) or the file system's error.
    WaveFileSink(const std::filesystem::path& url, double sampleRate, double chunkDuration,
                 std::shared_ptr<AudioLevelMeter> levelMeter, AudioLevelChannel levelChannel);
    ~WaveFileSink();
    WaveFileSink(const WaveFileSink&) = delete;
    WaveFileSink& operator=(const WaveFileSink&) = delete;

    const std::filesystem::path& targetURL() const { return targetURL_; }
    const std::filesystem::path& chunkDirectoryURL() const { return chunkDirectory_; }
    const AudioFormat& targetFormat() const { return targetFormat_; }
    std::int64_t maximumFramesPerChunk() const { return maximumFramesPerChunk_; }
    // Frames on the channel so far, audio and silence: the timeline index of the next frame.
    std::int64_t framesWritten() const { return framesWritten_; }

    // Raw captured audio; buffers that are not ready, not audio or not linear PCM are ignored, and an
    // unusable PCM layout is logged once per sink.
    void append(const AudioSampleBuffer& buffer, const MediaTime& timelineOrigin);
    void append(const AudioSampleBuffer& buffer, const MediaTime& presentationTime, const MediaTime& timelineOrigin);
    // Audio in any PCM format; converted to the target format with a converter kept per source format.
    void appendPCM(const PCMBuffer& buffer, const MediaTime& presentationTime, const MediaTime& timelineOrigin);
    // Audio already in the target format, placed at a frame position (counted at 16 000 Hz).
    void appendPreparedPCM(const PCMBuffer& buffer, std::int64_t atFrame);
    // Silence up to `throughFrame` when the channel is shorter.
    void padWithSilence(std::int64_t throughFrame);

    // Assembles the channel file, removes the chunk folder and returns the frames in the file. On
    // failure the chunks stay for recovery.
    std::int64_t finish();
    // For a sink that wrote nothing: removes its empty chunk folder. Never fails.
    void discardIfEmpty();

private:
    class ChunkWriter;

    void writeAligned(const PCMBuffer& buffer, const MediaTime& presentationTime, const MediaTime& timelineOrigin);
    void writeSilence(std::int64_t frameCount);
    void writePCMBuffer(const PCMBuffer& buffer);
    void ensureOpenChunk();
    void closeChunk(bool synchronise);
    void reportDroppedFormat(const AudioStreamDescription& description);

    std::filesystem::path targetURL_;
    AudioFormat targetFormat_;
    std::filesystem::path chunkDirectory_;
    std::int64_t maximumFramesPerChunk_ = 0;
    std::unique_ptr<ChunkWriter> file_;
    std::int64_t currentChunkFrames_ = 0;
    std::int64_t nextChunkIndex_ = 0;
    std::unique_ptr<AudioConverter> converter_;
    std::optional<AudioFormat> converterSourceFormat_;
    std::shared_ptr<AudioLevelMeter> levelMeter_;
    AudioLevelChannel levelChannel_;
    bool reportedDroppedFormat_ = false;
    std::int64_t framesWritten_ = 0;
};

} // namespace lumivane
