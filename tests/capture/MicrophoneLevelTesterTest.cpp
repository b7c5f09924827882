#include "capture/MicrophoneLevelTester.h"

#include "platform/audio/SystemAudioSystem.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <condition_variable>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

struct Levels {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<double> published;
    std::function<void(double)> handler() {
        return [this](double level) {
            std::lock_guard lock(mutex);
            published.push_back(level);
            changed.notify_all();
        };
    }
    template <typename Predicate>
    bool waitFor(Predicate predicate) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 15s, [&] { return predicate(published); });
    }
};

TEST(MicrophoneLevelTester, ShowsTheLevelAndFallsToZeroWhenTheMicrophoneGoesAway) {
    testing::TestEnvironment environment;
    testing::PulseServer server;
    auto audio = std::make_shared<SystemAudioSystem>();
    const int sink = server.loadModule("module-null-sink", "sink_name=headsetsink");
    const int source = server.loadModule("module-remap-source", "master=headsetsink.monitor source_name=headsetmic");
    const auto hum = environment.root() / "hum.wav";
    testing::writeToneWave(hum, 300, 30, 48000, 1, 0.5);
    auto feed = server.startPlaying(hum, "headsetsink");

    MicrophoneLevelTester tester(audio);
    EXPECT_FALSE(tester.start(std::string("no-such-microphone"), [](double) {}));
    EXPECT_FALSE(tester.isRunning());

    Levels levels;
    ASSERT_TRUE(tester.start(std::string("headsetmic"), levels.handler()));
    ASSERT_TRUE(tester.start(std::string("headsetmic"), levels.handler())); // restarts
    EXPECT_TRUE(tester.isRunning());
    ASSERT_TRUE(levels.waitFor([](const std::vector<double>& seen) {
        return std::any_of(seen.begin(), seen.end(), [](double level) { return level > 0.1; });
    }));
    server.unloadModule(source);
    server.unloadModule(sink);
    ASSERT_TRUE(levels.waitFor([](const std::vector<double>& seen) { return !seen.empty() && seen.back() == 0.0; }));
    for (int i = 0; i < 100 && tester.isRunning(); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(tester.isRunning());
}

} // namespace
} // namespace lumivane
