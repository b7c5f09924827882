#pragma once

#include "no_audio/NoAudioOutput.h"
#include "no_audio/NoAudioVocabulary.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lumivane {

// The decision core of the silence watch. Fed one 100 ms frame at a time, it has no clock of its own:
// its time advances exactly one frame per frame, so equal inputs always give equal outputs.
// At most one notice is shown per arming; a new microphone or call audio re-arms it.
class NoAudioDetector {
public:
    // What has been heard from one source since its window opened.
    struct Window {
        std::int64_t openedAtMs = 0;
        bool allNothing = true;
        bool allFaint = true;
        std::int64_t soundFrames = 0;

        bool operator==(const Window&) const = default;
    };

    explicit NoAudioDetector(NoAudioMode mode);

    // One frame's loudest levels (already clamped; missing when the source gave no reading).
    // Returns at most one clear followed by at most one show.
    std::vector<NoAudioOutput> frame(std::optional<double> microphone, std::optional<double> callAudio);
    // Returns zero or one output.
    std::vector<NoAudioOutput> handle(NoAudioEvent event);

    std::int64_t nowMs() const { return nowMs_; }
    std::optional<NoAudioCause> showing() const { return showing_; }
    bool spent() const { return spent_; }
    const std::optional<Window>& microphone() const { return microphone_; }
    const std::optional<Window>& callAudio() const { return callAudio_; }
    std::optional<std::int64_t> blockedAtMs() const { return blockedAtMs_; }
    bool hasCallAudio() const { return callAudio_.has_value(); }

    bool operator==(const NoAudioDetector&) const = default;

private:
    std::optional<NoAudioOutput> check();
    Window openWindow() const { return Window{.openedAtMs = nowMs_}; }

    std::int64_t nowMs_ = 0;
    std::optional<NoAudioCause> showing_;
    bool spent_ = false;
    std::optional<Window> microphone_;
    std::optional<Window> callAudio_;
    std::optional<std::int64_t> blockedAtMs_;
};

} // namespace lumivane
