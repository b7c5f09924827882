#include "audio/CaptureError.h"

#include "core/Localization/Localization.h"
#include "core/Localization/LocalizedFormat.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace lumivane {

std::string shortestDecimalText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    std::string out(text, result.ptr);
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

namespace {

std::string twoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The audio module's gettext text domain.
constexpr const char* kAudioTextDomain = "lumivane-audio";

} // namespace

#define LV_CAPTURE_ERROR(name, ...)                                                                                   \
    CaptureError error(Case::name);                                                                                   \
    __VA_ARGS__;                                                                                                      \
    error.buildMessage();                                                                                             \
    return error

CaptureError CaptureError::invalidDuration(double seconds) { LV_CAPTURE_ERROR(invalidDuration, error.seconds_ = seconds); }
CaptureError CaptureError::invalidChunkDuration(double seconds) {
    LV_CAPTURE_ERROR(invalidChunkDuration, error.seconds_ = seconds);
}
CaptureError CaptureError::chunkDirectoryAlreadyExists(const Path& folder) {
    LV_CAPTURE_ERROR(chunkDirectoryAlreadyExists, error.paths_[0] = folder);
}
CaptureError CaptureError::finalAudioAlreadyExists(const Path& file) {
    LV_CAPTURE_ERROR(finalAudioAlreadyExists, error.paths_[0] = file);
}
CaptureError CaptureError::cannotCreateConverter(const std::string& formatDescription) {
    LV_CAPTURE_ERROR(cannotCreateConverter, error.texts_[0] = formatDescription);
}
CaptureError CaptureError::cannotCopyAudio(std::int32_t status) { LV_CAPTURE_ERROR(cannotCopyAudio, error.numbers_[0] = status); }
CaptureError CaptureError::timelineDiscontinuity(double seconds) {
    LV_CAPTURE_ERROR(timelineDiscontinuity, error.seconds_ = seconds);
}
CaptureError CaptureError::stopAfterFailure(const std::string& primary, const std::string& stop) {
    LV_CAPTURE_ERROR(stopAfterFailure, error.texts_[0] = primary; error.texts_[1] = stop);
}
CaptureError CaptureError::noRecoverableChunks(const Path& folder) {
    LV_CAPTURE_ERROR(noRecoverableChunks, error.paths_[0] = folder);
}
CaptureError CaptureError::invalidRecoveryChunk(const Path& file) {
    LV_CAPTURE_ERROR(invalidRecoveryChunk, error.paths_[0] = file);
}
CaptureError CaptureError::noncontiguousRecoveryChunks(const Path& folder) {
    LV_CAPTURE_ERROR(noncontiguousRecoveryChunks, error.paths_[0] = folder);
}
CaptureError CaptureError::inconsistentRecoveryChunkLength(const Path& chunk, std::int64_t expectedBytes,
                                                           std::int64_t actualBytes) {
    LV_CAPTURE_ERROR(inconsistentRecoveryChunkLength, error.paths_[0] = chunk; error.numbers_[0] = expectedBytes;
                     error.numbers_[1] = actualBytes);
}
CaptureError CaptureError::assembledAudioVerificationFailed(const Path& file, std::int64_t expectedFrames,
                                                            std::int64_t foundFrames) {
    LV_CAPTURE_ERROR(assembledAudioVerificationFailed, error.paths_[0] = file; error.numbers_[0] = expectedFrames;
                     error.numbers_[1] = foundFrames);
}
CaptureError CaptureError::audioTooLargeForWave(const Path& output, std::int64_t totalBytes) {
    LV_CAPTURE_ERROR(audioTooLargeForWave, error.paths_[0] = output; error.numbers_[0] = totalBytes);
}
CaptureError CaptureError::cannotCreateAssembly(const Path& temporaryFile) {
    LV_CAPTURE_ERROR(cannotCreateAssembly, error.paths_[0] = temporaryFile);
}
CaptureError CaptureError::captureChannelsMisaligned(std::int64_t microphone, std::int64_t system) {
    LV_CAPTURE_ERROR(captureChannelsMisaligned, error.numbers_[0] = microphone; error.numbers_[1] = system);
}
CaptureError CaptureError::captureChannelsInDifferentDirectories(const Path& first, const Path& second) {
    LV_CAPTURE_ERROR(captureChannelsInDifferentDirectories, error.paths_[0] = first; error.paths_[1] = second);
}
CaptureError CaptureError::captureChannelsAliased(const Path& path) {
    LV_CAPTURE_ERROR(captureChannelsAliased, error.paths_[0] = path);
}
CaptureError CaptureError::symbolicLinkCaptureArtifact(const Path& path) {
    LV_CAPTURE_ERROR(symbolicLinkCaptureArtifact, error.paths_[0] = path);
}
CaptureError CaptureError::invalidRecoveryArtifact(const Path& path) {
    LV_CAPTURE_ERROR(invalidRecoveryArtifact, error.paths_[0] = path);
}
CaptureError CaptureError::recoveryPublishRollbackFailed(const Path& canonical, const Path& replacement,
                                                         const Path& backup, const std::string& publish,
                                                         const std::string& rollback) {
    LV_CAPTURE_ERROR(recoveryPublishRollbackFailed, error.paths_[0] = canonical; error.paths_[1] = replacement;
                     error.paths_[2] = backup; error.texts_[0] = publish; error.texts_[1] = rollback);
}
CaptureError CaptureError::simple(Case kind) {
    CaptureError error(kind);
    error.buildMessage();
    return error;
}

#undef LV_CAPTURE_ERROR

void CaptureError::buildMessage() {
    const std::string p0 = paths_[0].string();
    auto text = [](const char* english, const std::vector<TextArgument>& arguments = {}) {
        return fillPlaces(localizedText(kAudioTextDomain, english), arguments);
    };
    switch (kind_) {
    case Case::invalidDuration:
        message_ = text("Capture duration must be positive; received %@.", {shortestDecimalText(seconds_)});
        break;
    case Case::invalidChunkDuration:
        message_ = text("Audio chunk duration must be positive; received %@.", {shortestDecimalText(seconds_)});
        break;
    case Case::chunkDirectoryAlreadyExists:
        message_ = text("Refusing to overwrite existing recoverable audio chunks at %@.", {p0});
        break;
    case Case::finalAudioAlreadyExists: message_ = text("Refusing to overwrite existing captured audio at %@.", {p0}); break;
    case Case::cannotCreateConverter:
        message_ = text("Could not convert the captured audio format to 16 kHz mono PCM. Source format: %@", {texts_[0]});
        break;
    case Case::cannotCopyAudio:
        message_ = text("Core Media could not copy captured audio samples (OSStatus %lld).", {static_cast<long long>(numbers_[0])});
        break;
    case Case::timelineDiscontinuity:
        message_ = text("Captured audio jumped %@ seconds on the shared timeline.", {twoDecimals(seconds_)});
        break;
    case Case::stopAfterFailure:
        message_ = text("Capture failed (%@), and finalizing recoverable audio also failed (%@).", {texts_[0], texts_[1]});
        break;
    case Case::noRecoverableChunks: message_ = text("No finalized audio chunks could be recovered from %@.", {p0}); break;
    case Case::invalidRecoveryChunk: message_ = text("The audio chunk at %@ is empty or has an unexpected format.", {p0}); break;
    case Case::noncontiguousRecoveryChunks:
        message_ = text("Recovery chunks in %@ are missing or have unexpected names; refusing to collapse the audio timeline.", {p0});
        break;
    case Case::inconsistentRecoveryChunkLength:
        message_ = text("Recovery chunk %@ has %lld audio bytes; expected %lld for every nonterminal checkpoint. Refusing to "
                        "collapse the audio timeline.",
                        {paths_[0].filename().string(), static_cast<long long>(numbers_[1]), static_cast<long long>(numbers_[0])});
        break;
    case Case::assembledAudioVerificationFailed:
        message_ = text("Assembled audio verification failed for %@: expected %lld frames, found %lld.",
                        {p0, static_cast<long long>(numbers_[0]), static_cast<long long>(numbers_[1])});
        break;
    case Case::audioTooLargeForWave:
        message_ = text("Captured audio for %@ is %lld bytes, which exceeds the classic WAV limit.",
                        {p0, static_cast<long long>(numbers_[0])});
        break;
    case Case::cannotCreateAssembly: message_ = text("Could not create the verified audio assembly at %@.", {p0}); break;
    case Case::captureChannelsMisaligned:
        message_ = text("Capture channels are not aligned: microphone has %lld frames and system has %lld frames.",
                        {static_cast<long long>(numbers_[0]), static_cast<long long>(numbers_[1])});
        break;
    case Case::captureChannelsInDifferentDirectories:
        message_ = text("Refusing to recover audio channels from different meeting folders: %@ and %@.", {p0, paths_[1].string()});
        break;
    case Case::captureChannelsAliased:
        message_ = text("Refusing to recover microphone and system audio through the same path: %@.", {p0});
        break;
    case Case::symbolicLinkCaptureArtifact:
        message_ = text("Refusing to recover through a symbolic-link audio artifact: %@.", {p0});
        break;
    case Case::invalidRecoveryArtifact:
        message_ = text("Refusing to use a directory or unexpected artifact as recovered audio: %@.", {p0});
        break;
    case Case::recoveryPublishRollbackFailed:
        message_ = text("Publishing recovered audio at %@ failed (%@), and restoring the original also failed (%@). The "
                        "original remains at %@; the verified replacement remains at %@.",
                        {p0, texts_[0], texts_[1], paths_[2].string(), paths_[1].string()});
        break;
    case Case::alreadyRecording: message_ = text("A meeting capture is already running."); break;
    case Case::notRecording: message_ = text("No meeting capture is currently running."); break;
    case Case::microphonePermissionDenied:
        message_ = text("Microphone access is required. Enable it for Lumivane, or for Terminal when using the CLI, in "
                        "Settings → Privacy & Security → Microphone.");
        break;
    case Case::noMicrophoneAvailable:
        message_ = text("AVFoundation could not find an audio input device for microphone-only capture.");
        break;
    case Case::cannotAddMicrophoneInput:
        message_ = text("AVFoundation could not attach the selected microphone to the capture session.");
        break;
    case Case::cannotAddMicrophoneOutput:
        message_ = text("AVFoundation could not attach an audio-data output to the capture session.");
        break;
    case Case::microphoneCaptureFailedToStart: message_ = text("The AVFoundation microphone capture session did not start."); break;
    case Case::microphoneCaptureDidNotStop:
        message_ = text("The AVFoundation microphone capture session is still running; its writers remain attached so stop "
                        "can be retried.");
        break;
    case Case::microphoneCaptureInterrupted:
        message_ = text("The AVFoundation microphone capture session ended or was interrupted unexpectedly.");
        break;
    case Case::microphoneCaptureProducedNoAudio:
        message_ = text("The microphone capture session stopped without delivering any audio buffers; no synthetic recording "
                        "was created.");
        break;
    case Case::noDisplayAvailable:
        message_ = text("ScreenCaptureKit could not find a display to use for system-audio capture.");
        break;
    case Case::cannotCreateAudioFormat: message_ = text("Could not create the 16 kHz mono PCM output format."); break;
    case Case::cannotCreateAudioBuffer: message_ = text("Could not allocate an audio conversion buffer."); break;
    case Case::cannotAccessAudioData: message_ = text("Could not access captured PCM audio bytes."); break;
    case Case::audioConversionFailed: message_ = text("AVAudioConverter failed while resampling captured audio."); break;
    case Case::timelineNotStarted:
        message_ = text("Captured audio arrived before the shared meeting timeline was initialized.");
        break;
    case Case::externalStopNotConfirmed:
        message_ = text("Refusing to detach capture writers because ScreenCaptureKit has not confirmed the stream ended.");
        break;
    }
}

} // namespace lumivane
