#include "capture/CallAudioPermission.h"
#include "capture/CoreAudioTapHardware.h"
#include "capture/ProcessTapAudioSource.h"
#include "capture/ScreenCaptureAudioSource.h"

#include "core/concurrency/SerialExecutor.h"
#include "platform/audio/SystemAudioSystem.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CapturedAudio> audio;
    double peak = 0;
    std::vector<std::string> endings;
    std::vector<std::string> log;

    CallAudioSource::Deliver deliver() {
        return [this](CapturedAudio piece) {
            std::lock_guard lock(mutex);
            for (auto s : piece.buffer.samples) peak = std::max(peak, std::fabs(double(s)) / 32768.0);
            audio.push_back(std::move(piece));
            changed.notify_all();
        };
    }
    CallAudioSource::OnEnded onEnded() {
        return [this](std::exception_ptr error) {
            std::string text;
            try {
                std::rethrow_exception(error);
            } catch (const ProcessTapError& tap) {
                text = tap.logCode();
            } catch (const std::exception& other) {
                text = other.what();
            }
            std::lock_guard lock(mutex);
            endings.push_back(text);
            changed.notify_all();
        };
    }
    std::function<void(const std::string&)> logger() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex);
            log.push_back(line);
            changed.notify_all();
        };
    }
    template <typename Predicate>
    bool waitFor(Predicate predicate, std::chrono::milliseconds timeout = 15s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return predicate(*this); });
    }
};

class TapSourcesTest : public ::testing::Test {
protected:
    testing::TestEnvironment environment;
    testing::PulseServer server;
    std::shared_ptr<SystemAudioSystem> audio = std::make_shared<SystemAudioSystem>();
    SerialExecutor queue{"capture.call.system"};
};

TEST_F(TapSourcesTest, TheTapDeliversWhatTheDefaultOutputPlaysInTheRecordingFormat) {
    const auto tone = environment.root() / "tone.wav";
    testing::writeToneWave(tone, 500, 2, 48000, 2, 0.5);
    Received received;
    ProcessTapAudioSource source(std::make_shared<CoreAudioTapHardware>(audio), 3.0, received.logger());
    source.start(queue, received.deliver(), received.onEnded());
    auto player = server.startPlaying(tone, "call");
    ASSERT_TRUE(received.waitFor([](const Received& r) { return r.peak > 0.3; }));
    source.stop();
    std::lock_guard lock(received.mutex);
    ASSERT_FALSE(received.log.empty());
    EXPECT_EQ(received.log.front(), "call audio tap started: rate=16000 channels=1 excludesLumivane=false");
    EXPECT_TRUE(received.endings.empty());
    for (const auto& piece : received.audio) {
        EXPECT_EQ(piece.kind, CapturedAudio::Kind::pcm);
        EXPECT_EQ(piece.buffer.sampleRate, 16000u);
        EXPECT_EQ(piece.buffer.channels, 1u);
    }
}

TEST_F(TapSourcesTest, ADefaultOutputChangeRebuildsTheTapOnTheNewOutput) {
    server.loadModule("module-null-sink", "sink_name=speakers");
    Received received;
    ProcessTapAudioSource source(std::make_shared<CoreAudioTapHardware>(audio), 3.0, received.logger());
    source.start(queue, received.deliver(), received.onEnded());
    server.runTool({"pactl", "set-default-sink", "speakers"});
    ASSERT_TRUE(received.waitFor([](const Received& r) {
        return std::any_of(r.log.begin(), r.log.end(), [](const std::string& line) {
            return line.rfind("call audio tap followed the output device: rebuildMs=", 0) == 0;
        });
    }));
    // Sound on the new output reaches the tap.
    const auto tone = environment.root() / "tone.wav";
    testing::writeToneWave(tone, 500, 2, 48000, 2, 0.5);
    auto player = server.startPlaying(tone, "speakers");
    EXPECT_TRUE(received.waitFor([](const Received& r) { return r.peak > 0.3; }));
    source.stop();
}

TEST_F(TapSourcesTest, ATapWhoseOutputDisappearsEndsOnceWithSilentTap) {
    const int module = server.loadModule("module-null-sink", "sink_name=headset");
    server.runTool({"pactl", "set-default-sink", "headset"});
    Received received;
    ProcessTapAudioSource source(std::make_shared<CoreAudioTapHardware>(audio), 0.5, received.logger());
    source.start(queue, received.deliver(), received.onEnded());
    // Without a default output to follow, the stream on the removed sink's monitor stops delivering.
    server.runTool({"pactl", "set-default-sink", "call"});
    server.unloadModule(module);
    ASSERT_TRUE(received.waitFor([](const Received& r) { return !r.endings.empty(); }, 20s));
    std::this_thread::sleep_for(1200ms);
    source.stop();
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.endings.size(), 1u);
}

TEST(ProcessTapAudioSourceWatchdog, TicksEveryThirdOfTheStallTimeButNotBelowAQuarterSecond) {
    EXPECT_DOUBLE_EQ(ProcessTapAudioSource::watchdogInterval(3.0), 1.0);
    EXPECT_DOUBLE_EQ(ProcessTapAudioSource::watchdogInterval(0.5), 0.25);
}

TEST_F(TapSourcesTest, TheSystemAudioSourceFollowsTheDefaultOutput) {
    server.loadModule("module-null-sink", "sink_name=speakers");
    Received received;
    ScreenCaptureAudioSource source(audio);
    source.start(queue, received.deliver(), received.onEnded());
    EXPECT_EQ(source.currentSource(), "call.monitor");
    server.runTool({"pactl", "set-default-sink", "speakers"});
    for (int i = 0; i < 250 && source.currentSource() != "speakers.monitor"; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(source.currentSource(), "speakers.monitor");
    const auto tone = environment.root() / "tone.wav";
    testing::writeToneWave(tone, 500, 2, 48000, 2, 0.5);
    auto player = server.startPlaying(tone, "speakers");
    EXPECT_TRUE(received.waitFor([](const Received& r) { return r.peak > 0.3; }));
    source.stop();
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.endings.empty());
}

TEST_F(TapSourcesTest, TheSelfCheckHearsItsOwnFaintToneButNotOneThatRoundsToSilence) {
    EXPECT_TRUE(SystemAudioSelfCheck::runBlocking(*audio, 10.0, SystemAudioSelfCheck::toneAmplitude));
    // 1e-5 of full scale is below half a step of 16-bit audio: it can never be heard.
    EXPECT_FALSE(SystemAudioSelfCheck::runBlocking(*audio, 1.0, 1e-5));
}

TEST_F(TapSourcesTest, OwnOutputTapNeedsAPlayingStreamOfThisProcess) {
    CoreAudioTapHardware hardware(audio);
    try {
        hardware.createTap(ProcessTapScope::lumiVaneOnly);
        FAIL();
    } catch (const ProcessTapError& error) {
        EXPECT_EQ(error.errorCase(), ProcessTapError::Case::tapCreationFailed);
        EXPECT_EQ(error.status(), ProcessTapError::badObjectStatus);
    }
    const auto everyone = hardware.createTap(ProcessTapScope::everyoneButLumivane);
    EXPECT_EQ(everyone.format, (TapFormat{16000, 1}));
}

} // namespace
} // namespace lumivane
