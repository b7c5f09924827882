#pragma once

#include "capture/CallAudioSource.h"

#include <memory>
#include <mutex>

namespace lumivane::testing {

// A source the test drives: it can refuse to start, deliver buffers at chosen host times and end itself.
struct FakeSourceControl {
    std::mutex mutex;
    std::exception_ptr startError;
    Executor* queue = nullptr;
    CallAudioSource::Deliver deliver;
    CallAudioSource::OnEnded onEnded;
    int starts = 0;
    int stops = 0;
    bool running = false;
    // Frames delivered (and written, or dropped) inside start(), before the owner has set its origin.
    std::int64_t framesAtStart = 0;

    // Hands `frames` of a constant level at `hostSeconds` to the owner, through its queue; waits until done.
    void push(std::int64_t frames, double hostSeconds, std::int16_t level = 1000) {
        Executor* target = nullptr;
        CallAudioSource::Deliver handler;
        {
            std::lock_guard lock(mutex);
            if (!running) return;
            target = queue;
            handler = deliver;
        }
        CapturedPcm pcm;
        pcm.sampleRate = 16000;
        pcm.channels = 1;
        pcm.samples.assign(std::size_t(frames), level);
        pcm.hostSeconds = hostSeconds;
        target->submit([handler, pcm] { handler(CapturedAudio{CapturedAudio::Kind::pcm, pcm, pcm.hostSeconds}); })
            .wait();
    }
    void end(std::exception_ptr error) {
        CallAudioSource::OnEnded handler;
        {
            std::lock_guard lock(mutex);
            handler = onEnded;
        }
        if (handler) handler(error);
    }
};

class FakeCallAudioSource final : public CallAudioSource {
public:
    FakeCallAudioSource(std::shared_ptr<FakeSourceControl> control, std::string name)
        : control_(std::move(control)), name_(std::move(name)) {}
    void start(Executor& queue, Deliver deliver, OnEnded onEnded) override {
        std::lock_guard lock(control_->mutex);
        ++control_->starts;
        if (control_->startError) std::rethrow_exception(control_->startError);
        control_->queue = &queue;
        control_->deliver = std::move(deliver);
        control_->onEnded = std::move(onEnded);
        control_->running = true;
        if (control_->framesAtStart > 0) {
            CapturedPcm pcm;
            pcm.sampleRate = 16000;
            pcm.channels = 1;
            pcm.samples.assign(std::size_t(control_->framesAtStart), 1000);
            pcm.hostSeconds = 0;
            auto handler = control_->deliver;
            queue.submit([handler, pcm] { handler(CapturedAudio{CapturedAudio::Kind::pcm, pcm, 0}); }).wait();
        }
    }
    void stop() override {
        std::lock_guard lock(control_->mutex);
        ++control_->stops;
        control_->running = false;
        control_->deliver = nullptr;
    }
    std::string logName() const override { return name_; }

private:
    std::shared_ptr<FakeSourceControl> control_;
    std::string name_;
};

} // namespace lumivane::testing
