#include "no_audio/NoAudioMonitor.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace lumivane {
namespace {

using Out = std::vector<NoAudioOutput>;

TEST(NoAudioFrameBuilder, ReadingsLandInTheFramesTheyCover) {
    NoAudioFrameBuilder builder;
    builder.add(NoAudioSource::microphone, -40.0, 250, 1000);
    builder.add(NoAudioSource::callAudio, -50.0, 0, 1000);
    const auto& mic = builder.levels().at(NoAudioSource::microphone);
    EXPECT_EQ(mic.size(), 3u);
    EXPECT_TRUE(mic.contains(7) && mic.contains(8) && mic.contains(9));
    const auto& call = builder.levels().at(NoAudioSource::callAudio);
    EXPECT_EQ(call.size(), 1u);
    EXPECT_TRUE(call.contains(10));
}

TEST(NoAudioFrameBuilder, KeepsTheLouderClampedLevelAndDropsClosedFrames) {
    NoAudioFrameBuilder builder;
    builder.add(NoAudioSource::microphone, -200.0, 100, 100);
    EXPECT_EQ(builder.levels().at(NoAudioSource::microphone).at(0), -120.0);
    builder.add(NoAudioSource::microphone, -70.0, 50, 100);
    builder.add(NoAudioSource::microphone, -90.0, 50, 100);
    EXPECT_EQ(builder.levels().at(NoAudioSource::microphone).at(0), -70.0);

    // Frame 0 closes at 400, not before.
    EXPECT_TRUE(builder.close(399).empty());
    EXPECT_EQ(builder.close(400), (std::vector<NoAudioFrame>{{-70.0, std::nullopt}}));
    EXPECT_EQ(builder.nextFrame(), 1);
    EXPECT_TRUE(builder.levels().at(NoAudioSource::microphone).empty());

    builder.add(NoAudioSource::microphone, -30.0, 100, 100); // only closed frames: dropped
    builder.add(NoAudioSource::callAudio, -30.0, 150, 200);  // straddles: frame 1 only
    EXPECT_FALSE(builder.levels().at(NoAudioSource::microphone).contains(0));
    EXPECT_EQ(builder.levels().at(NoAudioSource::callAudio).size(), 1u);
    EXPECT_EQ(builder.close(500), (std::vector<NoAudioFrame>{{std::nullopt, -30.0}}));
}

// A clock the test moves by hand, in whole milliseconds. Readings after the first sit a quarter of a
// millisecond past the whole value, so that flooring recorded time never trips over binary fractions.
struct ManualSeconds {
    std::atomic<long long> ms{0};
    std::function<double()> clock() {
        return [this] {
            const long long now = ms.load();
            return now == 0 ? 0.0 : (static_cast<double>(now) + 0.25) / 1000.0;
        };
    }
    void advanceMs(long long step) { ms += step; }
};

TEST(NoAudioMonitor, WithoutReadingsTheSilentNoticeComesAtTheFirstTickAfterTheGrace) {
    ManualSeconds time;
    NoAudioMonitor monitor(NoAudioMode::room, time.clock());
    time.advanceMs(5299);
    EXPECT_EQ(monitor.recordedMs(), 5299);
    EXPECT_EQ(monitor.tick(), Out{});
    time.advanceMs(1);
    EXPECT_EQ(monitor.tick(), Out{NoAudioOutput::show(NoAudioCause::microphoneSilent, 5000)});
    EXPECT_EQ(monitor.showing(), NoAudioCause::microphoneSilent);
}

TEST(NoAudioMonitor, ReadingsKeepTheMicrophoneAlive) {
    ManualSeconds time;
    NoAudioMonitor monitor(NoAudioMode::room, time.clock());
    Out outputs;
    for (int i = 0; i < 300; ++i) {
        time.advanceMs(100);
        monitor.ingest(NoAudioSource::microphone, -30.0, 0.1);
        const Out step = monitor.tick();
        outputs.insert(outputs.end(), step.begin(), step.end());
    }
    EXPECT_EQ(outputs, Out{});
}

TEST(NoAudioMonitor, EventsWaitForTheFramesToReachTheirTime) {
    ManualSeconds time;
    NoAudioMonitor monitor(NoAudioMode::call, time.clock());
    for (int i = 0; i < 12; ++i) {
        time.advanceMs(100);
        monitor.ingest(NoAudioSource::microphone, -30.0, 0.1);
        monitor.ingest(NoAudioSource::callAudio, -30.0, 0.1);
    }
    time.advanceMs(34); // recorded 1234: due at 1300
    EXPECT_EQ(monitor.tick().size(), 0u);
    // The change waits until the frames reach 1300.
    EXPECT_EQ(monitor.send(NoAudioEvent::microphoneChanged), Out{});
    // The microphone goes quiet from here on; its new window opens at 1300.
    time.advanceMs(365); // 1599: frame ending at 1300 not yet closed
    monitor.tick();
    Out outputs;
    time.advanceMs(1); // 1600
    outputs = monitor.tick();
    EXPECT_EQ(outputs, Out{});
    time.advanceMs(5000); // 6600: frames up to 6300 closed; the new window reaches 5 s at 6300
    EXPECT_EQ(monitor.tick(), Out{NoAudioOutput::show(NoAudioCause::microphoneSilent, 6300)});
}

TEST(NoAudioMonitor, KeepRecordingActsAtOnceEvenWithEventsQueued) {
    ManualSeconds time;
    NoAudioMonitor monitor(NoAudioMode::room, time.clock());
    time.advanceMs(5300);
    ASSERT_EQ(monitor.tick().size(), 1u);
    EXPECT_EQ(monitor.send(NoAudioEvent::microphoneChanged), Out{}); // waits for 5300
    EXPECT_EQ(monitor.send(NoAudioEvent::keepRecording),
              Out{NoAudioOutput::clear(NoAudioClearReason::dismissed, 5000)});
    EXPECT_EQ(monitor.showing(), std::nullopt);
}

TEST(NoAudioMonitor, PausedTimeAndReadingsDoNotCount) {
    ManualSeconds time;
    NoAudioMonitor monitor(NoAudioMode::room, time.clock());
    time.advanceMs(2000);
    monitor.pause();
    time.advanceMs(60000);
    monitor.ingest(NoAudioSource::microphone, -30.0, 0.1);
    EXPECT_EQ(monitor.recordedMs(), 2000);
    EXPECT_EQ(monitor.tick(), Out{});
    monitor.pause();
    monitor.resume();
    monitor.resume();
    time.advanceMs(3299);
    EXPECT_EQ(monitor.tick(), Out{});
    time.advanceMs(1);
    EXPECT_EQ(monitor.tick(), Out{NoAudioOutput::show(NoAudioCause::microphoneSilent, 5000)});
}

TEST(NoAudioMonitor, OddDurationsAndLevelsAreTamed) {
    ManualSeconds time;
    NoAudioMonitor monitor(NoAudioMode::room, time.clock());
    time.advanceMs(1000);
    // A NaN level counts as -120 dB, a huge duration reaches back to the start.
    monitor.ingest(NoAudioSource::microphone, std::numeric_limits<double>::quiet_NaN(), 1e300);
    monitor.ingest(NoAudioSource::microphone, -120.0, std::numeric_limits<double>::infinity());
    monitor.ingest(NoAudioSource::microphone, -120.0, -5.0);
    EXPECT_EQ(monitor.recordedMs(), 1000);
    time.advanceMs(4300);
    EXPECT_EQ(monitor.tick(), Out{NoAudioOutput::show(NoAudioCause::microphoneSilent, 5000)});
}

TEST(NoAudioMonitor, ReadingsFromAnotherThreadAreSerialised) {
    ManualSeconds time;
    NoAudioMonitor monitor(NoAudioMode::call, time.clock());
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int i = 0; i < 20000; ++i)
            monitor.ingest(NoAudioSource::microphone, -30.0, 0.01);
        done = true;
    });
    Out outputs;
    for (int i = 0; i < 200; ++i) {
        time.advanceMs(10);
        const Out step = monitor.tick();
        outputs.insert(outputs.end(), step.begin(), step.end());
    }
    feeder.join();
    EXPECT_TRUE(done);
    EXPECT_GE(monitor.recordedMs(), 2000);
}

} // namespace
} // namespace lumivane
