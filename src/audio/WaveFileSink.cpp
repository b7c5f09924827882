#include "audio/WaveFileSink.h"

#include "audio/AudioLog.h"
#include "audio/AudioTimeline.h"
#include "audio/CaptureError.h"
#include "audio/ChunkedWaveAssembler.h"
#include "audio/FileOperations.h"
#include "audio/PCM16WaveChunk.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {

constexpr double kMaximumGapSeconds = 900;
constexpr std::int64_t kSilencePieceFrames = 16384;
constexpr std::int32_t kCopyFailedStatus = -12731;

AudioFormat makeTargetFormat(double sampleRate) {
    auto format = AudioFormat::pcm16Mono(sampleRate);
    if (!format || sampleRate > 4'000'000) throw CaptureError::simple(CaptureError::Case::cannotCreateAudioFormat);
    return *format;
}

std::int64_t framesPerChunk(double sampleRate, double chunkDuration) {
    const double product = std::trunc(sampleRate * chunkDuration);
    if (!(product >= 1)) return 0;
    if (product > 1e15) return static_cast<std::int64_t>(1e15);
    return static_cast<std::int64_t>(product);
}

// Copies `count` frames starting at `offset` into a new buffer of the same (single-plane) format.
PCMBuffer copyFrames(const PCMBuffer& source, std::int64_t offset, std::int64_t count) {
    auto copy = PCMBuffer::make(source.format(), count);
    if (!copy) throw CaptureError::simple(CaptureError::Case::cannotCreateAudioBuffer);
    copy->setFrameLength(count);
    const auto bytesPerFrame = static_cast<std::size_t>(source.format().bytesPerFrame());
    for (int p = 0; p < source.format().planeCount(); ++p) {
        std::memcpy(copy->plane(p), source.plane(p) + static_cast<std::size_t>(offset) * bytesPerFrame,
                    static_cast<std::size_t>(count) * bytesPerFrame);
    }
    return std::move(*copy);
}

// The PCM format a stream description stands for, when this path can carry it.
std::optional<AudioFormat> formatOf(const AudioStreamDescription& basic, const AudioFormatDescription& description) {
    if (basic.formatID != AudioStreamDescription::linearPCM || !(basic.sampleRate > 0) || basic.channelsPerFrame == 0 ||
        basic.bitsPerChannel == 0 || basic.bytesPerFrame == 0) {
        return std::nullopt;
    }
    const bool nonInterleaved = (basic.formatFlags & AudioStreamDescription::flagIsNonInterleaved) != 0;
    const std::uint32_t samplesPerFrame = nonInterleaved ? 1 : basic.channelsPerFrame;
    if (basic.bytesPerFrame % samplesPerFrame != 0) return std::nullopt;
    const std::uint32_t bytesPerSample = basic.bytesPerFrame / samplesPerFrame;
    if (8 * bytesPerSample < basic.bitsPerChannel) return std::nullopt;
    if ((basic.formatFlags & AudioStreamDescription::flagIsBigEndian) != 0) return std::nullopt;

    std::optional<AudioSampleType> type;
    if ((basic.formatFlags & AudioStreamDescription::flagIsFloat) != 0) {
        if (bytesPerSample == 4 && basic.bitsPerChannel == 32) type = AudioSampleType::float32;
        if (bytesPerSample == 8 && basic.bitsPerChannel == 64) type = AudioSampleType::float64;
    } else if ((basic.formatFlags & AudioStreamDescription::flagIsSignedInteger) != 0) {
        if (bytesPerSample == 2 && basic.bitsPerChannel == 16) type = AudioSampleType::int16;
        if (bytesPerSample == 4 && basic.bitsPerChannel == 32) type = AudioSampleType::int32;
    }
    if (!type) return std::nullopt;

    const int channels = static_cast<int>(basic.channelsPerFrame);
    std::optional<std::uint32_t> layoutTag;
    if (channels >= 3) {
        const auto& tag = description.channelLayoutTag;
        if (tag && *tag != 0 && static_cast<int>(*tag & 0xFFFF) == channels) {
            layoutTag = *tag;
        } else {
            layoutTag = kChannelLayoutTagDiscreteInOrder | static_cast<std::uint32_t>(channels);
        }
    }
    return AudioFormat::make(basic.sampleRate, channels, *type, !nonInterleaved, layoutTag);
}

} // namespace

// One chunk file being written: a 44-byte WAV header whose sizes follow every append, so the file is a
// valid chunk whenever the process stops between two writes.
class WaveFileSink::ChunkWriter {
public:
    ChunkWriter(const std::filesystem::path& path, std::uint32_t sampleRate) : path_(path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) audiofiles::throwErrno("create", path, errno);
        try {
            const auto header = PCM16WaveChunk::canonicalHeader(0, sampleRate);
            writeAt(header.data(), header.size(), 0);
        } catch (...) {
            ::close(fd_);
            throw;
        }
    }
    ~ChunkWriter() {
        if (fd_ >= 0) ::close(fd_);
    }

    void setPermissions() {
        if (::fchmod(fd_, 0600) != 0) audiofiles::throwErrno("set permissions of", path_, errno);
    }

    void append(const std::uint8_t* bytes, std::size_t count) {
        writeAt(bytes, count, static_cast<off_t>(44 + dataBytes_));
        dataBytes_ += count;
        std::uint8_t size[4];
        const auto riffSize = static_cast<std::uint32_t>(dataBytes_ + 36);
        const auto dataSize = static_cast<std::uint32_t>(dataBytes_);
        for (int i = 0; i < 4; ++i) size[i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
        writeAt(size, 4, 4);
        for (int i = 0; i < 4; ++i) size[i] = static_cast<std::uint8_t>(dataSize >> (8 * i));
        writeAt(size, 4, 40);
    }

    // Closes the file; with `synchronise`, first forces it to disk.
    void close(bool synchronise) {
        const int fd = fd_;
        fd_ = -1;
        int error = 0;
        if (synchronise && ::fsync(fd) != 0) error = errno;
        if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
        if (error != 0) audiofiles::throwErrno("finish", path_, error);
    }

private:
    void writeAt(const std::uint8_t* bytes, std::size_t count, off_t offset) {
        while (count > 0) {
            const ssize_t written = ::pwrite(fd_, bytes, count, offset);
            if (written < 0) {
                if (errno == EINTR) continue;
                audiofiles::throwErrno("write", path_, errno);
            }
            bytes += written;
            count -= static_cast<std::size_t>(written);
            offset += written;
        }
    }

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t dataBytes_ = 0;
};

std::filesystem::path WaveFileSink::chunkDirectory(const std::filesystem::path& url) {
    return url.parent_path() / ("." + url.stem().string() + ".chunks");
}

std::string WaveFileSink::chunkFileName(std::int64_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.wav", static_cast<long long>(index));
    return name;
}

WaveFileSink::WaveFileSink(const std::filesystem::path& url, double sampleRate, double chunkDuration,
                           std::shared_ptr<AudioLevelMeter> levelMeter, AudioLevelChannel levelChannel)
    : targetURL_(url.lexically_normal()),
      targetFormat_(makeTargetFormat(sampleRate)),
      chunkDirectory_(chunkDirectory(targetURL_)),
      maximumFramesPerChunk_(framesPerChunk(sampleRate, chunkDuration)),
      levelMeter_(std::move(levelMeter)),
      levelChannel_(levelChannel) {
    if (maximumFramesPerChunk_ < 1) throw CaptureError::invalidChunkDuration(chunkDuration);
    if (audiofiles::itemExists(chunkDirectory_)) throw CaptureError::chunkDirectoryAlreadyExists(chunkDirectory_);
    if (audiofiles::itemExists(targetURL_)) throw CaptureError::finalAudioAlreadyExists(targetURL_);
    if (::mkdir(chunkDirectory_.c_str(), 0700) != 0) audiofiles::throwErrno("create", chunkDirectory_, errno);
    if (::chmod(chunkDirectory_.c_str(), 0700) != 0) audiofiles::throwErrno("set permissions of", chunkDirectory_, errno);
    // The folder's own entry must outlive a power cut, or its chunks would be lost with it.
    audiofiles::syncPath(targetURL_.parent_path().empty() ? std::filesystem::path(".") : targetURL_.parent_path());
}

WaveFileSink::~WaveFileSink() = default;

void WaveFileSink::append(const AudioSampleBuffer& buffer, const MediaTime& timelineOrigin) {
    append(buffer, buffer.presentationTime, timelineOrigin);
}

void WaveFileSink::append(const AudioSampleBuffer& buffer, const MediaTime& presentationTime,
                          const MediaTime& timelineOrigin) {
    if (!buffer.dataReady || !buffer.formatDescription) return;
    const auto& description = *buffer.formatDescription;
    if (description.mediaType != AudioFormatDescription::MediaType::audio || !description.stream) return;
    const auto& basic = *description.stream;
    if (basic.formatID != AudioStreamDescription::linearPCM || !(basic.sampleRate > 0) || basic.channelsPerFrame == 0 ||
        basic.bytesPerFrame == 0 || basic.bitsPerChannel == 0) {
        return;
    }
    const auto format = formatOf(basic, description);
    if (!format) {
        reportDroppedFormat(basic);
        return;
    }
    if (buffer.sampleCount < 1) return;
    auto pcm = PCMBuffer::make(*format, buffer.sampleCount);
    if (!pcm) {
        reportDroppedFormat(basic);
        return;
    }
    pcm->setFrameLength(buffer.sampleCount);
    const auto bytes = static_cast<std::size_t>(buffer.sampleCount) * static_cast<std::size_t>(format->bytesPerFrame());
    if (buffer.planes.size() != static_cast<std::size_t>(format->planeCount())) {
        throw CaptureError::cannotCopyAudio(kCopyFailedStatus);
    }
    for (int p = 0; p < format->planeCount(); ++p) {
        const auto& plane = buffer.planes[static_cast<std::size_t>(p)];
        if (plane.size() < bytes) throw CaptureError::cannotCopyAudio(kCopyFailedStatus);
        std::memcpy(pcm->plane(p), plane.data(), bytes);
    }
    appendPCM(*pcm, presentationTime, timelineOrigin);
}

void WaveFileSink::reportDroppedFormat(const AudioStreamDescription& d) {
    if (reportedDroppedFormat_) return;
    reportedDroppedFormat_ = true;
    char message[320];
    std::snprintf(message, sizeof message,
                  "Dropped an audio buffer with an unsupported format: formatID=%u, formatFlags=%u, sampleRate=%f, "
                  "channels=%u, bits=%u, bytesPerFrame=%u",
                  d.formatID, d.formatFlags, d.sampleRate, d.channelsPerFrame, d.bitsPerChannel, d.bytesPerFrame);
    audioLog("wave-file-sink", message);
}

void WaveFileSink::appendPCM(const PCMBuffer& buffer, const MediaTime& presentationTime,
                             const MediaTime& timelineOrigin) {
    if (buffer.frameLength() == 0) return;
    if (buffer.format() == targetFormat_) {
        if (levelMeter_) levelMeter_->ingest(buffer, levelChannel_);
        writeAligned(buffer, presentationTime, timelineOrigin);
        return;
    }
    if (!converter_ || !converterSourceFormat_ || !(*converterSourceFormat_ == buffer.format())) {
        converter_ = AudioConverter::make(buffer.format(), targetFormat_);
        const auto tag = buffer.format().channelLayoutTag();
        if (tag && isDiscreteInOrderLayout(*tag) && targetFormat_.channelCount() == 1 && converter_) {
            // Discrete channels have no positions to mix by: the recording takes the first one alone.
            if (!converter_->setChannelMap({0})) converter_.reset();
        }
        converterSourceFormat_ = buffer.format();
    }
    if (!converter_) throw CaptureError::cannotCreateConverter(buffer.format().description());

    const double capacity =
        std::ceil(targetFormat_.sampleRate() / buffer.format().sampleRate() * static_cast<double>(buffer.frameLength())) + 32;
    auto output = capacity < 2147483647.0 ? PCMBuffer::make(targetFormat_, static_cast<std::int64_t>(capacity))
                                          : std::nullopt;
    if (!output) throw CaptureError::simple(CaptureError::Case::cannotCreateAudioBuffer);
    if (converter_->convert(buffer, *output) < 0) throw CaptureError::simple(CaptureError::Case::audioConversionFailed);
    if (output->frameLength() >= 1) {
        if (levelMeter_) levelMeter_->ingest(*output, levelChannel_);
        writeAligned(*output, presentationTime, timelineOrigin);
    }
}

void WaveFileSink::appendPreparedPCM(const PCMBuffer& buffer, std::int64_t atFrame) {
    if (!(buffer.format() == targetFormat_)) throw CaptureError::cannotCreateConverter(buffer.format().description());
    writeAligned(buffer, MediaTime::make(atFrame, 16000), MediaTime::make(0, 1));
}

void WaveFileSink::writeAligned(const PCMBuffer& buffer, const MediaTime& presentationTime,
                                const MediaTime& timelineOrigin) {
    const double relativeStart = secondsBetween(presentationTime, timelineOrigin);
    const auto plan = AudioTimeline::plan(framesWritten_, buffer.frameLength(), relativeStart,
                                          targetFormat_.sampleRate(), kMaximumGapSeconds);
    writeSilence(plan.silenceFrames);
    if (plan.framesToWrite > 0) {
        if (plan.droppedLeadingFrames > 0) {
            writePCMBuffer(copyFrames(buffer, plan.droppedLeadingFrames, plan.framesToWrite));
        } else {
            writePCMBuffer(buffer);
        }
    }
}

void WaveFileSink::writeSilence(std::int64_t frameCount) {
    std::int64_t remaining = frameCount;
    while (remaining > 0) {
        const std::int64_t piece = std::min(remaining, kSilencePieceFrames);
        auto silence = PCMBuffer::make(targetFormat_, piece);
        if (!silence) throw CaptureError::simple(CaptureError::Case::cannotCreateAudioBuffer);
        silence->setFrameLength(piece); // samples start zeroed
        writePCMBuffer(*silence);
        remaining -= piece;
    }
}

void WaveFileSink::writePCMBuffer(const PCMBuffer& buffer) {
    const std::int64_t length = buffer.frameLength();
    std::int64_t offset = 0;
    const auto bytesPerFrame = static_cast<std::size_t>(targetFormat_.bytesPerFrame());
    while (offset < length) {
        ensureOpenChunk();
        const std::int64_t room = maximumFramesPerChunk_ - currentChunkFrames_;
        const std::int64_t n = std::min(room, length - offset);
        // Writing straight from the caller's buffer: a piece never needs its own copy here.
        file_->append(buffer.plane(0) + static_cast<std::size_t>(offset) * bytesPerFrame,
                      static_cast<std::size_t>(n) * bytesPerFrame);
        currentChunkFrames_ += n;
        framesWritten_ += n;
        offset += n;
        if (currentChunkFrames_ >= maximumFramesPerChunk_) closeChunk(true);
    }
}

void WaveFileSink::ensureOpenChunk() {
    if (file_) return;
    const auto path = chunkDirectory_ / chunkFileName(nextChunkIndex_);
    ++nextChunkIndex_;
    file_ = std::make_unique<ChunkWriter>(path, static_cast<std::uint32_t>(targetFormat_.sampleRate()));
    file_->setPermissions();
    currentChunkFrames_ = 0;
}

void WaveFileSink::closeChunk(bool synchronise) {
    if (!file_) return;
    auto writer = std::move(file_);
    currentChunkFrames_ = 0;
    writer->close(synchronise);
    if (synchronise) audiofiles::syncPath(chunkDirectory_);
}

void WaveFileSink::padWithSilence(std::int64_t throughFrame) {
    if (framesWritten_ < throughFrame) writeSilence(throughFrame - framesWritten_);
}

std::int64_t WaveFileSink::finish() {
    closeChunk(true);
    const std::int64_t expected = framesWritten_;
    ChunkedWaveAssembler::assemble(chunkDirectory_, targetURL_, targetFormat_, expected, false);
    std::error_code ignored;
    std::filesystem::remove_all(chunkDirectory_, ignored);
    converter_.reset();
    converterSourceFormat_.reset();
    return expected;
}

void WaveFileSink::discardIfEmpty() {
    if (framesWritten_ != 0) return;
    try {
        closeChunk(false);
    } catch (...) {
    }
    currentChunkFrames_ = 0;
    std::error_code error;
    std::filesystem::directory_iterator it(chunkDirectory_, error);
    if (error) return;
    if (it != std::filesystem::directory_iterator()) return;
    ::rmdir(chunkDirectory_.c_str());
}

} // namespace lumivane
