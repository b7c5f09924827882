#include "no_audio/NoAudioDetector.h"

#include "no_audio/NoAudioRule.h"

namespace lumivane {

namespace {

// Folds one frame into a window; returns whether the window took part in this frame.
bool observe(std::optional<NoAudioDetector::Window>& window, std::optional<double> level,
             std::int64_t nowMs) {
    if (!window || window->openedAtMs > nowMs)
        return false;
    if (!NoAudioRule::isNothing(level))
        window->allNothing = false;
    if (!NoAudioRule::isFaint(level))
        window->allFaint = false;
    if (NoAudioRule::isSound(level))
        window->soundFrames += 1;
    return true;
}

} // namespace

NoAudioDetector::NoAudioDetector(NoAudioMode mode) {
    microphone_ = openWindow();
    if (mode == NoAudioMode::call)
        callAudio_ = openWindow();
}

std::vector<NoAudioOutput> NoAudioDetector::frame(std::optional<double> microphone,
                                                  std::optional<double> callAudio) {
    const bool microphoneHeard = observe(microphone_, microphone, nowMs_) && microphone.has_value();
    const bool callAudioHeard = observe(callAudio_, callAudio, nowMs_) && callAudio.has_value();
    nowMs_ += NoAudioRule::frameMs;

    std::vector<NoAudioOutput> outputs;
    if (showing_) {
        bool soundArrived = false;
        switch (*showing_) {
        case NoAudioCause::microphoneSilent:
            soundArrived = microphoneHeard && *microphone > NoAudioRule::nothingDecibels;
            break;
        case NoAudioCause::microphoneFaint:
            soundArrived = microphoneHeard && *microphone >= NoAudioRule::soundDecibels;
            break;
        case NoAudioCause::callAudioBlocked:
            soundArrived = callAudioHeard && *callAudio > NoAudioRule::nothingDecibels;
            break;
        }
        if (soundArrived) {
            showing_.reset();
            outputs.push_back(NoAudioOutput::clear(NoAudioClearReason::soundArrived, nowMs_));
        }
    }
    if (auto shown = check())
        outputs.push_back(*shown);
    return outputs;
}

std::vector<NoAudioOutput> NoAudioDetector::handle(NoAudioEvent event) {
    switch (event) {
    case NoAudioEvent::microphoneChanged: {
        microphone_ = openWindow();
        spent_ = false;
        if (showing_ && source(*showing_) == NoAudioSource::microphone) {
            showing_.reset();
            return {NoAudioOutput::clear(NoAudioClearReason::sourceChanged, nowMs_)};
        }
        return {};
    }
    case NoAudioEvent::callAudioStarted: {
        callAudio_ = openWindow();
        blockedAtMs_.reset();
        spent_ = false;
        if (showing_ == NoAudioCause::callAudioBlocked) {
            showing_.reset();
            return {NoAudioOutput::clear(NoAudioClearReason::sourceChanged, nowMs_)};
        }
        return {};
    }
    case NoAudioEvent::callAudioBlocked: {
        if (!callAudio_)
            return {};
        if (!blockedAtMs_)
            blockedAtMs_ = nowMs_;
        if (auto shown = check())
            return {*shown};
        return {};
    }
    case NoAudioEvent::keepRecording: {
        if (!showing_)
            return {};
        showing_.reset();
        return {NoAudioOutput::clear(NoAudioClearReason::dismissed, nowMs_)};
    }
    }
    return {};
}

std::optional<NoAudioOutput> NoAudioDetector::check() {
    if (showing_ || spent_)
        return std::nullopt;

    std::optional<NoAudioCause> due;
    if (microphone_ && nowMs_ == microphone_->openedAtMs + NoAudioRule::silentAfterMs &&
        microphone_->allNothing) {
        due = NoAudioCause::microphoneSilent;
    } else if (callAudio_ && blockedAtMs_ && callAudio_->allNothing &&
               nowMs_ >= callAudio_->openedAtMs + NoAudioRule::blockedEarliestMs && nowMs_ >= *blockedAtMs_) {
        due = NoAudioCause::callAudioBlocked;
    } else if (microphone_ && microphone_->allFaint &&
               nowMs_ == microphone_->openedAtMs + NoAudioRule::faintAfterMs &&
               (!callAudio_ || callAudio_->soundFrames < NoAudioRule::otherSoundFrames)) {
        due = NoAudioCause::microphoneFaint;
    }
    if (!due)
        return std::nullopt;
    showing_ = due;
    spent_ = true;
    return NoAudioOutput::show(*due, nowMs_);
}

} // namespace lumivane
