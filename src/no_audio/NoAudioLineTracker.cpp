#include "no_audio/NoAudioLineTracker.h"

namespace lumivane {

bool NoAudioLineTracker::update(std::optional<NoAudioCause> cause, std::optional<Uuid> recording) {
    if (recording != lastRecording_) {
        lastRecording_ = recording;
        lastCause_.reset();
        dismissed_ = false;
    }
    bool appears = false;
    if (!cause) {
        visible_.reset();
        dismissed_ = false;
    } else if (!lastCause_ || cause != lastCause_) {
        dismissed_ = false;
        visible_ = cause;
        appears = true;
    } else {
        visible_ = dismissed_ ? std::nullopt : cause;
    }
    lastCause_ = cause;
    return appears;
}

void NoAudioLineTracker::dismiss() {
    if (!visible_)
        return;
    dismissed_ = true;
    visible_.reset();
}

} // namespace lumivane
