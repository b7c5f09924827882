#pragma once

#include "core/concurrency/Executor.h"
#include "platform/audio/AudioSystem.h"

#include <exception>
#include <functional>
#include <mutex>
#include <string>

namespace lumivane {

// One delivered piece of audio and where it sits on the host clock. Sources hand on what the server
// gives them (`sampleBuffer`) or what the tap's normalizer made (`pcm`); both are interleaved 16-bit PCM
// here, and the channel writer converts them.
struct CapturedAudio {
    enum class Kind { sampleBuffer, pcm };
    Kind kind = Kind::sampleBuffer;
    CapturedPcm buffer;
    double presentationTime = 0; // host seconds
};

// A source of one capture channel. It only captures and hands buffers on; it writes no files.
class CallAudioSource {
public:
    using Deliver = std::function<void(CapturedAudio)>;
    using OnEnded = std::function<void(std::exception_ptr)>;

    virtual ~CallAudioSource() = default;

    // Starts capturing: `deliver` runs for every buffer on `queue`; `onEnded` at most once per start, from
    // any thread, when the source ends by itself. Throws when the source did not start.
    virtual void start(Executor& queue, Deliver deliver, OnEnded onEnded) = 0;
    // Stops and releases the server's objects; no buffer is delivered once it returns. Never throws.
    virtual void stop() = 0;
    virtual std::string logName() const = 0;
};

// Fires once: the first caller goes on, every later one does nothing.
class OnceLatch {
public:
    bool fire() {
        std::lock_guard lock(mutex_);
        if (fired_) return false;
        fired_ = true;
        return true;
    }

private:
    std::mutex mutex_;
    bool fired_ = false;
};

} // namespace lumivane
