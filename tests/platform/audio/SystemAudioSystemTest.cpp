#include "platform/audio/SystemAudioSystem.h"

#include "core/concurrency/SerialExecutor.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace lumivane {
namespace {

using namespace std::chrono_literals;
using testing::PulseServer;

// Collects what a record stream delivers; every wait is bounded.
struct Collected {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CapturedPcm> buffers;
    std::int64_t frames = 0;
    double peak = 0;
    std::exception_ptr endError;
    int ends = 0;

    AudioSystem::DataHandler dataHandler() {
        return [this](CapturedPcm pcm) {
            std::lock_guard lock(mutex);
            for (auto sample : pcm.samples) peak = std::max(peak, std::fabs(double(sample)) / 32768.0);
            frames += pcm.frames();
            buffers.push_back(std::move(pcm));
            changed.notify_all();
        };
    }
    AudioSystem::EndHandler endHandler() {
        return [this](std::exception_ptr error) {
            std::lock_guard lock(mutex);
            endError = error;
            ++ends;
            changed.notify_all();
        };
    }
    template <typename Predicate>
    bool waitFor(Predicate predicate, std::chrono::milliseconds timeout = 15s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return predicate(*this); });
    }
};

class SystemAudioSystemTest : public ::testing::Test {
protected:
    lumivane::testing::TestEnvironment environment;
    PulseServer server;
    SystemAudioSystem audio;
    SerialExecutor delivery{"test-delivery"};
};

TEST_F(SystemAudioSystemTest, ListsSourcesSinksAndDefaults) {
    const auto sources = audio.sources();
    const auto microphones = microphoneSources(sources);
    ASSERT_EQ(microphones.size(), 1u);
    EXPECT_EQ(microphones[0].name, "mic");
    EXPECT_TRUE(microphones[0].volume.has_value());

    const auto sinks = audio.sinks();
    const auto call = std::find_if(sinks.begin(), sinks.end(), [](const auto& sink) { return sink.name == "call"; });
    ASSERT_NE(call, sinks.end());
    EXPECT_EQ(call->monitorSourceName, "call.monitor");
    const auto monitor = std::find_if(sources.begin(), sources.end(),
                                      [](const auto& source) { return source.name == "call.monitor"; });
    ASSERT_NE(monitor, sources.end());
    EXPECT_EQ(monitor->monitorOfSink, call->index);

    EXPECT_EQ(audio.defaultSinkName(), "call");
    EXPECT_EQ(audio.defaultSourceName(), "mic");
}

TEST_F(SystemAudioSystemTest, RecordsWhatIsPlayedIntoASinkFromItsMonitor) {
    const auto tone = environment.root() / "tone.wav";
    lumivane::testing::writeToneWave(tone, 440, 1.5, 48000, 2, 0.5);

    Collected collected;
    RecordRequest request;
    request.sourceName = "call.monitor";
    auto stream = audio.record(request, delivery, collected.dataHandler(), collected.endHandler());
    auto player = server.startPlaying(tone, "call");

    ASSERT_TRUE(collected.waitFor([](const Collected& c) { return c.peak > 0.3; }))
        << "the tone never reached the monitor";
    stream->stop();
    const auto stoppedAt = [&] {
        std::lock_guard lock(collected.mutex);
        return collected.buffers.size();
    }();
    std::this_thread::sleep_for(100ms);
    std::lock_guard lock(collected.mutex);
    EXPECT_EQ(collected.buffers.size(), stoppedAt) << "data arrived after stop()";
    EXPECT_EQ(collected.ends, 0) << "stop() is not an end by itself";
    for (const auto& buffer : collected.buffers) {
        EXPECT_EQ(buffer.sampleRate, 16000u);
        EXPECT_EQ(buffer.channels, 1u);
    }
    // Consecutive buffers sit end to end on the host clock.
    for (std::size_t i = 1; i < collected.buffers.size(); ++i) {
        const auto& previous = collected.buffers[i - 1];
        const double expected = previous.hostSeconds + double(previous.frames()) / 16000.0;
        EXPECT_NEAR(collected.buffers[i].hostSeconds, expected, 0.06);
    }
}

TEST_F(SystemAudioSystemTest, ARecordOnARemovedSourceEndsOnceInsteadOfMoving) {
    const int module = server.loadModule("module-null-sink", "sink_name=headset");
    Collected collected;
    RecordRequest request;
    request.sourceName = "headset.monitor";
    auto stream = audio.record(request, delivery, collected.dataHandler(), collected.endHandler());
    ASSERT_TRUE(stream->serverIndex().has_value());

    server.unloadModule(module);
    ASSERT_TRUE(collected.waitFor([](const Collected& c) { return c.ends > 0; })) << "no end was reported";
    std::this_thread::sleep_for(200ms);
    std::lock_guard lock(collected.mutex);
    EXPECT_EQ(collected.ends, 1);
    EXPECT_THROW(std::rethrow_exception(collected.endError), AudioSystemError);
}

TEST_F(SystemAudioSystemTest, RecordingAMissingSourceFailsAtStart) {
    Collected collected;
    RecordRequest request;
    request.sourceName = "no-such-source";
    try {
        audio.record(request, delivery, collected.dataHandler(), collected.endHandler());
        FAIL() << "expected an error";
    } catch (const AudioSystemError& error) {
        EXPECT_EQ(error.code(), AudioSystemError::Code::noSuchDevice);
    }
}

TEST_F(SystemAudioSystemTest, RecordingOneSinkInputHearsOnlyThatStream) {
    ToneRequest toneRequest;
    toneRequest.sinkName = "call";
    toneRequest.amplitude = 1e-3;
    auto tone = audio.playTone(toneRequest);
    ASSERT_TRUE(tone->serverIndex().has_value());

    Collected collected;
    RecordRequest request;
    request.onlySinkInput = tone->serverIndex();
    request.sourceName = "call.monitor";
    auto stream = audio.record(request, delivery, collected.dataHandler(), collected.endHandler());
    // A level of 1e-3 survives 16-bit output (about 33 in sample units).
    ASSERT_TRUE(collected.waitFor([](const Collected& c) { return c.peak > 0.0005; }));
    std::lock_guard lock(collected.mutex);
    EXPECT_LT(collected.peak, 0.01);
}

TEST_F(SystemAudioSystemTest, ReportsWhoRecordsAndWhoPlaysWithTheirProcess) {
    Collected collected;
    RecordRequest request;
    request.sourceName = "mic";
    auto stream = audio.record(request, delivery, collected.dataHandler(), collected.endHandler());
    const auto outputs = audio.sourceOutputs();
    const auto ours = std::find_if(outputs.begin(), outputs.end(),
                                   [&](const auto& output) { return output.index == stream->serverIndex(); });
    ASSERT_NE(ours, outputs.end());
    EXPECT_EQ(ours->processID, ::getpid());
    EXPECT_FALSE(ours->binaryName.empty());

    const auto tone = environment.root() / "tone.wav";
    lumivane::testing::writeToneWave(tone, 440, 3, 48000, 2);
    auto player = server.startPlaying(tone, "call");
    std::vector<AudioClientStream> inputs;
    for (int attempt = 0; attempt < 100 && inputs.empty(); ++attempt) {
        inputs = audio.sinkInputs();
        if (inputs.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(inputs.empty());
    EXPECT_FALSE(inputs[0].binaryName.empty()); // paplay is pacat under another name
    EXPECT_EQ(inputs[0].processID, player.pid());
}

TEST_F(SystemAudioSystemTest, ObserversHearDeviceChangesUntilCancelled) {
    std::mutex mutex;
    std::condition_variable changed;
    int sourceEvents = 0;
    auto observation = audio.observe([&](AudioEventKind kind) {
        if (kind != AudioEventKind::sourcesChanged) return;
        std::lock_guard lock(mutex);
        ++sourceEvents;
        changed.notify_all();
    });
    const int module = server.loadModule("module-null-sink", "sink_name=extra");
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return sourceEvents > 0; }));
    }
    observation->cancel();
    observation->cancel();
    const int seen = [&] {
        std::lock_guard lock(mutex);
        return sourceEvents;
    }();
    server.unloadModule(module);
    // A fresh observer sees the removal, so the old one would have too.
    std::atomic<bool> later{false};
    auto witness = audio.observe([&](AudioEventKind kind) {
        if (kind == AudioEventKind::sourcesChanged) later = true;
    });
    server.loadModule("module-null-sink", "sink_name=extra2");
    for (int i = 0; i < 200 && !later; ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(later);
    std::lock_guard lock(mutex);
    EXPECT_EQ(sourceEvents, seen);
}

TEST(SystemAudioSystemConnection, NoServerFailsWithinTheTimeout) {
    lumivane::testing::TestEnvironment environment;
    environment.setVariable("PULSE_SERVER", "unix:" + (environment.root() / "nothing-here").string());
    SystemAudioSystem::Options options;
    options.connectTimeout = 2s;
    EXPECT_THROW(SystemAudioSystem{options}, AudioSystemError);
}

} // namespace
} // namespace lumivane
