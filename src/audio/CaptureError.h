#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

namespace lumivane {

// The one error of recording: capturing, converting and writing audio, assembling chunk folders and
// recovering interrupted recordings. Each case carries its values and a fixed English message.
class CaptureError : public std::exception {
public:
    enum class Case {
        invalidDuration,
        invalidChunkDuration,
        chunkDirectoryAlreadyExists,
        finalAudioAlreadyExists,
        cannotCreateConverter,
        cannotCopyAudio,
        timelineDiscontinuity,
        stopAfterFailure,
        noRecoverableChunks,
        invalidRecoveryChunk,
        noncontiguousRecoveryChunks,
        inconsistentRecoveryChunkLength,
        assembledAudioVerificationFailed,
        audioTooLargeForWave,
        cannotCreateAssembly,
        captureChannelsMisaligned,
        captureChannelsInDifferentDirectories,
        captureChannelsAliased,
        symbolicLinkCaptureArtifact,
        invalidRecoveryArtifact,
        recoveryPublishRollbackFailed,
        alreadyRecording,
        notRecording,
        microphonePermissionDenied,
        noMicrophoneAvailable,
        cannotAddMicrophoneInput,
        cannotAddMicrophoneOutput,
        microphoneCaptureFailedToStart,
        microphoneCaptureDidNotStop,
        microphoneCaptureInterrupted,
        microphoneCaptureProducedNoAudio,
        noDisplayAvailable,
        cannotCreateAudioFormat,
        cannotCreateAudioBuffer,
        cannotAccessAudioData,
        audioConversionFailed,
        timelineNotStarted,
        externalStopNotConfirmed,
    };

    using Path = std::filesystem::path;

    static CaptureError invalidDuration(double seconds);
    static CaptureError invalidChunkDuration(double seconds);
    static CaptureError chunkDirectoryAlreadyExists(const Path& folder);
    static CaptureError finalAudioAlreadyExists(const Path& file);
    static CaptureError cannotCreateConverter(const std::string& formatDescription);
    static CaptureError cannotCopyAudio(std::int32_t status);
    static CaptureError timelineDiscontinuity(double seconds);
    static CaptureError stopAfterFailure(const std::string& primary, const std::string& stop);
    static CaptureError noRecoverableChunks(const Path& folder);
    static CaptureError invalidRecoveryChunk(const Path& file);
    static CaptureError noncontiguousRecoveryChunks(const Path& folder);
    static CaptureError inconsistentRecoveryChunkLength(const Path& chunk, std::int64_t expectedBytes,
                                                        std::int64_t actualBytes);
    static CaptureError assembledAudioVerificationFailed(const Path& file, std::int64_t expectedFrames,
                                                         std::int64_t foundFrames);
    static CaptureError audioTooLargeForWave(const Path& output, std::int64_t totalBytes);
    static CaptureError cannotCreateAssembly(const Path& temporaryFile);
    static CaptureError captureChannelsMisaligned(std::int64_t microphone, std::int64_t system);
    static CaptureError captureChannelsInDifferentDirectories(const Path& first, const Path& second);
    static CaptureError captureChannelsAliased(const Path& path);
    static CaptureError symbolicLinkCaptureArtifact(const Path& path);
    static CaptureError invalidRecoveryArtifact(const Path& path);
    static CaptureError recoveryPublishRollbackFailed(const Path& canonical, const Path& replacement,
                                                      const Path& backup, const std::string& publish,
                                                      const std::string& rollback);
    // The cases without values.
    static CaptureError simple(Case kind);

    Case kind() const { return kind_; }
    // The values, where the case has them (paths in order, numbers in order, texts in order).
    const Path& path(int index = 0) const { return paths_[index]; }
    double seconds() const { return seconds_; }
    std::int64_t number(int index = 0) const { return numbers_[index]; }
    const std::string& text(int index = 0) const { return texts_[index]; }

    // The message the user sees.
    const std::string& errorDescription() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    explicit CaptureError(Case kind) : kind_(kind) {}
    void buildMessage();

    Case kind_;
    Path paths_[3];
    double seconds_ = 0;
    std::int64_t numbers_[2] = {0, 0};
    std::string texts_[2];
    std::string message_;
};

// A double in its shortest text that reads back as the same number, with at least one decimal
// (0.0, -2.5, 44100.0, 900.000125).
std::string shortestDecimalText(double value);

} // namespace lumivane
