#include "audio/AudioCaptureRecovery.h"

#include "audio/AudioFileInspector.h"
#include "audio/CaptureError.h"
#include "audio/ChunkedWaveAssembler.h"
#include "audio/FileOperations.h"
#include "audio/WaveFileSink.h"
#include "core/base/Uuid.h"

#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {

namespace fs = std::filesystem;

struct ValidatedChannelURLs {
    fs::path microphone;
    fs::path system;
};

std::string lowercased(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
}

fs::path besideWithName(const fs::path& file, const std::string& name) { return file.parent_path() / name; }

void validateRecoveryArtifactPath(const fs::path& file) {
    const fs::path folder = WaveFileSink::chunkDirectory(file);
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) throw CaptureError::symbolicLinkCaptureArtifact(file);
        if (S_ISDIR(info.st_mode)) throw CaptureError::invalidRecoveryArtifact(file);
    }
    if (::lstat(folder.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) throw CaptureError::symbolicLinkCaptureArtifact(folder);
        if (!S_ISDIR(info.st_mode)) throw CaptureError::invalidRecoveryArtifact(folder);
    }
}

void validateRecoveredAudio(const AudioFileReport& report) {
    if (!(std::fabs(report.sampleRate - 16000) < 1)) {
        throw AudioInspectionError::unexpectedSampleRate(report.url, report.sampleRate);
    }
    if (report.channelCount != 1) throw AudioInspectionError::unexpectedChannelCount(report.url, report.channelCount);
    if (!report.isLinearPCM || report.bitsPerChannel != 16) {
        throw AudioInspectionError::unexpectedEncoding(report.url, report.bitsPerChannel);
    }
    if (report.frameCount <= 0) throw CaptureError::noRecoverableChunks(WaveFileSink::chunkDirectory(report.url));
}

// Moves the verified replacement over the channel file, moving the old file aside first; puts the old
// file back when the replacement cannot be moved in.
std::optional<fs::path> publishVerifiedReplacement(const fs::path& replacement, const fs::path& channel) {
    if (!audiofiles::itemExists(channel)) {
        audiofiles::renameNoReplace(replacement, channel);
        return std::nullopt;
    }
    const fs::path backup =
        besideWithName(channel, channel.stem().string() + ".corrupt-" + Uuid::random().uuidString() + ".wav");
    audiofiles::renameNoReplace(channel, backup);
    try {
        audiofiles::renameNoReplace(replacement, channel);
    } catch (const std::exception& publishError) {
        try {
            audiofiles::renameNoReplace(backup, channel);
        } catch (const std::exception& rollbackError) {
            throw CaptureError::recoveryPublishRollbackFailed(channel, replacement, backup, publishError.what(),
                                                              rollbackError.what());
        }
        throw;
    }
    return backup;
}

ValidatedChannelURLs validatedChannelURLs(const fs::path& microphoneURL, const fs::path& systemURL) {
    const fs::path microphone = microphoneURL.lexically_normal();
    const fs::path system = systemURL.lexically_normal();
    validateRecoveryArtifactPath(microphone);
    validateRecoveryArtifactPath(system);
    if (microphone.filename() != "mic.wav") throw CaptureError::invalidRecoveryArtifact(microphone);
    if (system.filename() != "system.wav") throw CaptureError::invalidRecoveryArtifact(system);
    const fs::path resolvedMicrophone = fs::weakly_canonical(microphone);
    const fs::path resolvedSystem = fs::weakly_canonical(system);
    if (resolvedMicrophone.parent_path() != resolvedSystem.parent_path()) {
        throw CaptureError::captureChannelsInDifferentDirectories(resolvedMicrophone, resolvedSystem);
    }
    if (resolvedMicrophone == resolvedSystem) throw CaptureError::captureChannelsAliased(resolvedMicrophone);
    return {resolvedMicrophone, resolvedSystem};
}

} // namespace

bool AudioCaptureRecovery::hasRecoverableChunks(const fs::path& channelFile) {
    std::error_code error;
    fs::directory_iterator it(WaveFileSink::chunkDirectory(channelFile), error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        if (lowercased(it->path().extension().string()) == ".wav") return true;
    }
    return false;
}

RecoveredAudioChannel AudioCaptureRecovery::recover(const fs::path& finalURL) {
    const fs::path channel = finalURL.lexically_normal();
    validateRecoveryArtifactPath(channel);
    const fs::path chunkFolder = WaveFileSink::chunkDirectory(channel);
    const bool exists = audiofiles::itemExists(channel);
    const bool recoverable = hasRecoverableChunks(channel);

    if (exists && !recoverable) {
        const auto report = AudioFileInspector::inspect(channel);
        validateRecoveredAudio(report);
        return {channel, report.frameCount, chunkFolder, std::nullopt};
    }
    std::optional<AudioFileReport> existing;
    fs::path target = channel;
    if (exists) {
        try {
            auto report = AudioFileInspector::inspect(channel);
            validateRecoveredAudio(report);
            existing = report;
        } catch (...) {
            // A damaged channel file: the chunks decide.
        }
        target = besideWithName(channel, channel.stem().string() + ".recovered-" + Uuid::random().uuidString() + ".wav");
    }
    const auto format = AudioFormat::pcm16Mono(16000);
    if (!format) throw CaptureError::simple(CaptureError::Case::cannotCreateAudioFormat);

    const std::int64_t assembled = ChunkedWaveAssembler::assemble(chunkFolder, target, *format, std::nullopt, true);
    const auto report = AudioFileInspector::inspect(target);
    if (report.frameCount != assembled) {
        throw CaptureError::assembledAudioVerificationFailed(target, assembled, report.frameCount);
    }
    validateRecoveredAudio(report);

    if (!existing || existing->frameCount < assembled) {
        if (target == channel) return {channel, assembled, chunkFolder, std::nullopt};
        auto movedAside = publishVerifiedReplacement(target, channel);
        return {channel, assembled, chunkFolder, movedAside};
    }
    if (::unlink(target.c_str()) != 0) audiofiles::throwErrno("remove", target, errno);
    return {channel, existing->frameCount, chunkFolder, std::nullopt};
}

DualChannelRecoveryResult AudioCaptureRecovery::recoverDualChannel(const fs::path& microphoneURL,
                                                                   const fs::path& systemURL) {
    const auto urls = validatedChannelURLs(microphoneURL, systemURL);
    auto microphone = recover(urls.microphone);
    auto system = recover(urls.system);
    return {std::move(microphone), std::move(system)};
}

DualChannelRecoveryResult AudioCaptureRecovery::recoverMicrophoneOnly(const fs::path& microphoneURL,
                                                                      const fs::path& systemURL) {
    const auto urls = validatedChannelURLs(microphoneURL, systemURL);
    auto microphone = recover(urls.microphone);
    const std::int64_t frames = microphone.recoveredFrames;

    const fs::path temporary = besideWithName(urls.system, ".system-recovery-" + Uuid::random().uuidString() + ".wav");
    const fs::path temporaryChunks = WaveFileSink::chunkDirectory(temporary);
    struct CleanUp {
        fs::path file;
        fs::path folder;
        bool keep = false;
        ~CleanUp() {
            if (keep) return;
            std::error_code ignored;
            fs::remove(file, ignored);
            fs::remove_all(folder, ignored);
        }
    } cleanUp{temporary, temporaryChunks};

    std::int64_t finished = 0;
    {
        WaveFileSink sink(temporary, 16000, 5, nullptr, AudioLevelChannel::microphone);
        sink.padWithSilence(frames);
        finished = sink.finish();
    }
    const auto report = AudioFileInspector::inspect(temporary);
    if (finished != frames || frames != report.frameCount) {
        throw CaptureError::assembledAudioVerificationFailed(temporary, frames, report.frameCount);
    }
    validateRecoveredAudio(report);

    std::optional<fs::path> movedAside;
    try {
        movedAside = publishVerifiedReplacement(temporary, urls.system);
    } catch (const CaptureError& error) {
        if (error.kind() == CaptureError::Case::recoveryPublishRollbackFailed) cleanUp.keep = true;
        throw;
    }
    if (::chmod(urls.system.c_str(), 0600) != 0) audiofiles::throwErrno("set permissions of", urls.system, errno);
    RecoveredAudioChannel system{urls.system, frames, WaveFileSink::chunkDirectory(urls.system), movedAside};
    return {std::move(microphone), std::move(system)};
}

} // namespace lumivane
