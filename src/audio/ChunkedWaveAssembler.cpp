#include "audio/ChunkedWaveAssembler.h"

#include "audio/CaptureError.h"
#include "audio/FileOperations.h"
#include "audio/PCM16WaveChunk.h"
#include "core/base/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumivane {

namespace {

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

std::string chunkName(std::size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "%06zu.wav", index);
    return name;
}

void writeAll(int fd, const std::uint8_t* bytes, std::size_t count, const std::filesystem::path& path) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            audiofiles::throwErrno("write", path, errno);
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// Removes the temporary file when the assembly ends, whichever way.
struct TemporaryFileRemover {
    std::filesystem::path path;
    ~TemporaryFileRemover() { audiofiles::removeFileIgnoringErrors(path); }
};

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

std::int64_t ChunkedWaveAssembler::assemble(const std::filesystem::path& chunksAt,
                                            const std::filesystem::path& outputURL, const AudioFormat& format,
                                            std::optional<std::int64_t> expectedFrames, bool skipUnreadableChunks) {
    // The folder itself: missing is the file system's error, a link or a file is refused.
    struct stat folderInfo {};
    if (::lstat(chunksAt.c_str(), &folderInfo) != 0) audiofiles::throwErrno("read", chunksAt, errno);
    if (S_ISLNK(folderInfo.st_mode)) throw CaptureError::symbolicLinkCaptureArtifact(chunksAt);
    if (!S_ISDIR(folderInfo.st_mode)) throw CaptureError::invalidRecoveryArtifact(chunksAt);

    std::vector<std::filesystem::path> entries;
    std::error_code listError;
    for (std::filesystem::directory_iterator it(chunksAt, listError), end; !listError && it != end;
         it.increment(listError)) {
        if (lowercased(it->path().extension().string()) == ".wav") entries.push_back(it->path());
    }
    if (listError) audiofiles::throwErrno("list", chunksAt, listError.value());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    if (entries.empty()) throw CaptureError::noRecoverableChunks(chunksAt);
    if (audiofiles::itemExists(outputURL)) throw CaptureError::finalAudioAlreadyExists(outputURL);

    const auto outputFolder = outputURL.parent_path();
    TemporaryFileRemover temporary{outputFolder /
                                   ("." + outputURL.stem().string() + "-assembling-" + Uuid::random().uuidString() + ".wav")};

    std::vector<PCM16WaveChunk> chunks;
    std::int64_t checkpointLength = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        const bool isLast = i + 1 == entries.size();
        if (entry.filename().string() != chunkName(i)) throw CaptureError::noncontiguousRecoveryChunks(chunksAt);
        const auto kind = audiofiles::itemKind(entry);
        if (!kind.exists) audiofiles::throwErrno("read", entry, ENOENT);
        if (kind.isSymbolicLink) throw CaptureError::symbolicLinkCaptureArtifact(entry);
        if (!kind.isRegularFile) throw CaptureError::invalidRecoveryChunk(entry);
        std::optional<PCM16WaveChunk> chunk;
        try {
            chunk.emplace(entry);
        } catch (...) {
            if (skipUnreadableChunks && isLast) break;
            throw;
        }
        if (checkpointLength < 0) {
            checkpointLength = chunk->dataByteCount;
        } else if (isLast ? chunk->dataByteCount > checkpointLength : chunk->dataByteCount != checkpointLength) {
            throw CaptureError::inconsistentRecoveryChunkLength(entry, checkpointLength, chunk->dataByteCount);
        }
        chunks.push_back(std::move(*chunk));
    }

    std::int64_t total = 0;
    for (const auto& chunk : chunks) total += chunk.dataByteCount;
    if (total < 1) throw CaptureError::noRecoverableChunks(chunksAt);
    const std::int64_t frames = total / 2;
    if (expectedFrames && *expectedFrames != frames) {
        throw CaptureError::assembledAudioVerificationFailed(outputURL, *expectedFrames, frames);
    }
    if (total > 4'294'967'259LL) throw CaptureError::audioTooLargeForWave(outputURL, total);

    const auto header = PCM16WaveChunk::canonicalHeader(static_cast<std::uint32_t>(total),
                                                        static_cast<std::uint32_t>(format.sampleRate()));
    FileDescriptor file;
    file.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file.fd < 0) throw CaptureError::cannotCreateAssembly(temporary.path);
    if (::fchmod(file.fd, 0600) != 0) audiofiles::throwErrno("set permissions of", temporary.path, errno);
    writeAll(file.fd, header.data(), header.size(), temporary.path);

    for (const auto& chunk : chunks) {
        audiofiles::MappedFile source(chunk.url);
        if (static_cast<std::int64_t>(source.size()) < chunk.dataOffset + chunk.dataByteCount) {
            throw CaptureError::invalidRecoveryChunk(chunk.url);
        }
        writeAll(file.fd, source.data() + chunk.dataOffset, static_cast<std::size_t>(chunk.dataByteCount),
                 temporary.path);
    }
    if (::fsync(file.fd) != 0) audiofiles::throwErrno("synchronise", temporary.path, errno);
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) audiofiles::throwErrno("close", temporary.path, errno);

    std::int64_t found = 0;
    try {
        found = PCM16WaveChunk(temporary.path).frames();
    } catch (const CaptureError&) {
        throw;
    } catch (...) {
        throw CaptureError::invalidRecoveryChunk(temporary.path);
    }
    if (found != frames) throw CaptureError::assembledAudioVerificationFailed(temporary.path, frames, found);

    audiofiles::renameNoReplace(temporary.path, outputURL);
    // The new name must survive a power cut as well as the bytes behind it.
    try {
        audiofiles::syncPath(outputFolder.empty() ? std::filesystem::path(".") : outputFolder);
    } catch (...) {
    }
    return frames;
}

} // namespace lumivane
