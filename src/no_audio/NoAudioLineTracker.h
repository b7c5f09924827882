#pragma once

#include "core/base/Uuid.h"
#include "no_audio/NoAudioVocabulary.h"

#include <optional>

namespace lumivane {

// Whether the notice line is visible and when it is new enough to announce. Belongs to one caller.
class NoAudioLineTracker {
public:
    NoAudioLineTracker() = default;

    std::optional<NoAudioCause> visible() const { return visible_; }

    // Returns true exactly when a line should newly appear.
    bool update(std::optional<NoAudioCause> cause, std::optional<Uuid> recording);
    void dismiss();
    void reset() { *this = NoAudioLineTracker(); }

    bool operator==(const NoAudioLineTracker&) const = default;

private:
    std::optional<NoAudioCause> visible_;
    std::optional<NoAudioCause> lastCause_;
    std::optional<Uuid> lastRecording_;
    bool dismissed_ = false;
};

} // namespace lumivane
