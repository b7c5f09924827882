#pragma once

#include <cstdint>
#include <filesystem>

namespace lumivane {

struct MicrophoneOnlyCaptureFixtureReport {
    std::int64_t microphoneFrames = 0;
    std::int64_t systemFrames = 0;
    std::int64_t microphoneCheckpointFrames = 0;
    std::int64_t systemCheckpointFrames = 0;
    bool microphoneContainsSignal = false;
    bool systemContainsOnlySilence = false;

    bool operator==(const MicrophoneOnlyCaptureFixtureReport&) const = default;
};

// Drives two wave sinks as the microphone-only capture does (a constant signal on the microphone, the
// system channel padded with silence to keep pace) without any device, and reports what a check of that
// path looks at.
namespace MicrophoneOnlyCaptureSelfTestSupport {

MicrophoneOnlyCaptureFixtureReport writeFixture(const std::filesystem::path& microphoneURL,
                                                const std::filesystem::path& systemURL);

// Whether the decoded audio of the file has a non-zero byte.
bool containsNonzeroByte(const std::filesystem::path& url);

} // namespace MicrophoneOnlyCaptureSelfTestSupport

} // namespace lumivane
