#include "audio/AudioImportConverter.h"

#include "audio/AudioFileDecoder.h"
#include "audio/FFmpegError.h"
#include "audio/PCM16WaveChunk.h"
#include "core/Localization/Localization.h"
#include "core/Localization/LocalizedFormat.h"
#include "core/base/AtomicFile.h"
#include "core/concurrency/Cancellation.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {
std::string audioText(const char* english, const std::vector<TextArgument>& arguments = {}) {
    return fillPlaces(localizedText("lumivane-audio", english), arguments);
}
} // namespace

AudioImportError AudioImportError::unreadable(const std::string& name) {
    return {Case::unreadable, name, audioText("Lumivane could not read the audio in %@.", {name})};
}
AudioImportError AudioImportError::noAudio(const std::string& name) {
    return {Case::noAudio, name, audioText("%@ has no audio to import.", {name})};
}
AudioImportError AudioImportError::cannotWrite() {
    return {Case::cannotWrite, "", audioText("Lumivane could not save the audio for this import. Check that the disk has room.")};
}

namespace {

constexpr std::int64_t kLargestDataBytes = 4'294'967'231LL;
constexpr std::int64_t kBlockFrames = 4096;

std::string waveHeader(std::uint32_t dataBytes) {
    const auto header = PCM16WaveChunk::canonicalHeader(dataBytes, 16000);
    return std::string(header.begin(), header.end());
}

std::unique_ptr<AudioFileDecoder> openSource(const std::filesystem::path& source, const std::string& name) {
    try {
        return std::make_unique<AudioFileDecoder>(source, *AudioFormat::pcm16Mono(AudioImportConverter::sampleRate),
                                                  AudioFileDecoder::Streams::mixAll);
    } catch (const FFmpegError&) {
        throw AudioImportError::noAudio(name);
    }
}

void writeAllAt(int fd, const char* bytes, std::size_t count, off_t offset) {
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, bytes, count, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw AudioImportError::cannotWrite();
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
        offset += written;
    }
}

} // namespace

const std::set<std::string>& AudioImportConverter::supportedExtensions() {
    static const std::set<std::string> extensions{"m4a", "mp3", "wav", "aac", "caf", "mp4",
                                                  "mov", "m4v", "aif", "aiff", "flac"};
    return extensions;
}

double AudioImportConverter::duration(const std::filesystem::path& source) {
    const std::string name = source.filename().string();
    const auto decoder = openSource(source, name);
    const auto seconds = decoder->durationSeconds();
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) throw AudioImportError::unreadable(name);
    return *seconds;
}

double AudioImportConverter::convert(const std::filesystem::path& source, const std::filesystem::path& destination,
                                     const std::function<void(double)>& progress, std::stop_token stop) {
    const std::string name = source.filename().string();
    const auto decoder = openSource(source, name);
    const double totalSeconds = decoder->durationSeconds().value_or(0);

    // Only a file or a link may be replaced: a folder at the destination is never removed.
    struct stat existing {};
    if (::lstat(destination.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) throw AudioImportError::cannotWrite();
        ::unlink(destination.c_str());
    }
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw AudioImportError::cannotWrite();
    struct CleanUp {
        int fd;
        const std::filesystem::path& destination;
        bool completed = false;
        ~CleanUp() {
            if (fd >= 0) ::close(fd);
            if (!completed) ::unlink(destination.c_str());
        }
    } cleanUp{fd, destination};

    const std::string placeholder = waveHeader(0);
    writeAllAt(fd, placeholder.data(), placeholder.size(), 0);

    auto block = PCMBuffer::make(*AudioFormat::pcm16Mono(sampleRate), kBlockFrames);
    if (!block) throw AudioImportError::cannotWrite();
    std::int64_t bytesWritten = 0;
    double lastReported = -1;
    while (true) {
        throwIfCancelled(stop);
        const double blockStart = decoder->positionSeconds();
        std::int64_t frames = 0;
        try {
            frames = decoder->read(*block);
        } catch (const FFmpegError&) {
            throw AudioImportError::unreadable(name);
        }
        if (frames == 0) break;
        const auto bytes = static_cast<std::size_t>(frames) * 2;
        writeAllAt(fd, reinterpret_cast<const char*>(block->plane(0)), bytes, static_cast<off_t>(44 + bytesWritten));
        bytesWritten += static_cast<std::int64_t>(bytes);
        if (totalSeconds > 0) {
            double fraction = blockStart / totalSeconds;
            if (std::isnan(fraction) || fraction < 0) fraction = 0;
            fraction = std::min(fraction, 1.0);
            if (fraction - lastReported >= 0.01) {
                if (progress) progress(fraction);
                lastReported = fraction;
            }
        }
    }
    throwIfCancelled(stop);
    if (bytesWritten == 0) throw AudioImportError::noAudio(name);
    if (bytesWritten > kLargestDataBytes) throw AudioImportError::cannotWrite();
    const std::string header = waveHeader(static_cast<std::uint32_t>(bytesWritten));
    writeAllAt(fd, header.data(), header.size(), 0);
    if (::fsync(fd) != 0) throw AudioImportError::cannotWrite();
    if (progress) progress(1);
    cleanUp.completed = true;
    return static_cast<double>(bytesWritten) / 32000.0;
}

void AudioImportConverter::writeEmptyWave(const std::filesystem::path& destination) {
    writeFileAtomically(destination, waveHeader(0), 0600);
}

} // namespace lumivane
