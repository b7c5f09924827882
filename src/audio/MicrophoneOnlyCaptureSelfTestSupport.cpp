#include "audio/MicrophoneOnlyCaptureSelfTestSupport.h"

#include "audio/AudioFileDecoder.h"
#include "audio/AudioFileInspector.h"
#include "audio/CaptureError.h"
#include "audio/WaveFileSink.h"

#include <cstring>
#include <optional>

namespace lumivane {

MicrophoneOnlyCaptureFixtureReport MicrophoneOnlyCaptureSelfTestSupport::writeFixture(
    const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL) {
    const auto format = AudioFormat::pcm16Mono(16000);
    std::optional<PCMBuffer> buffer;
    if (format) buffer = PCMBuffer::make(*format, 2000);
    if (!buffer) throw CaptureError::simple(CaptureError::Case::cannotCreateAudioBuffer);

    WaveFileSink microphone(microphoneURL, 16000, 5, nullptr, AudioLevelChannel::microphone);
    std::optional<WaveFileSink> system;
    try {
        system.emplace(systemURL, 16000, 5, nullptr, AudioLevelChannel::microphone);
    } catch (...) {
        microphone.discardIfEmpty();
        throw;
    }

    std::int64_t position = 0;
    std::vector<std::int64_t> sequence(40, 2000);
    sequence.push_back(1000);
    for (const std::int64_t count : sequence) {
        buffer->setFrameLength(count);
        std::memset(buffer->plane(0), 0x01, static_cast<std::size_t>(count) * 2);
        microphone.appendPreparedPCM(*buffer, position);
        system->padWithSilence(microphone.framesWritten());
        position += count;
    }

    MicrophoneOnlyCaptureFixtureReport report;
    report.microphoneCheckpointFrames =
        AudioFileInspector::inspect(WaveFileSink::chunkDirectory(microphoneURL) / "000000.wav").frameCount;
    report.systemCheckpointFrames =
        AudioFileInspector::inspect(WaveFileSink::chunkDirectory(systemURL) / "000000.wav").frameCount;
    report.microphoneFrames = microphone.finish();
    report.systemFrames = system->finish();
    report.microphoneContainsSignal = containsNonzeroByte(microphoneURL);
    report.systemContainsOnlySilence = !containsNonzeroByte(systemURL);
    return report;
}

bool MicrophoneOnlyCaptureSelfTestSupport::containsNonzeroByte(const std::filesystem::path& url) {
    // Decoded as floats at the file's own rate and channel count: any non-zero sample stays non-zero.
    const auto probe = AudioFileInspector::inspect(url);
    if (probe.frameCount > 4'294'967'295LL) throw CaptureError::simple(CaptureError::Case::cannotCreateAudioBuffer);
    const auto format = AudioFormat::make(probe.sampleRate, std::max(probe.channelCount, 1), AudioSampleType::float32, true);
    if (!format) throw CaptureError::simple(CaptureError::Case::cannotCreateAudioBuffer);
    AudioFileDecoder decoder(url, *format);
    auto block = PCMBuffer::make(*format, 32768);
    if (!block) throw CaptureError::simple(CaptureError::Case::cannotCreateAudioBuffer);
    while (const std::int64_t frames = decoder.read(*block)) {
        const auto* samples = block->floatData();
        for (std::int64_t i = 0; i < frames * format->channelCount(); ++i) {
            if (samples[i] != 0.0f) return true;
        }
    }
    return false;
}

} // namespace lumivane
