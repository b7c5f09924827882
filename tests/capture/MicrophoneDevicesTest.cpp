#include "capture/CoreAudioInputVolumeReader.h"
#include "capture/CoreAudioMicrophoneListing.h"
#include "capture/FakeInputVolumeReader.h"
#include "capture/FakeMicrophoneListing.h"

#include "platform/audio/FakeAudioSystem.h"
#include "platform/audio/SystemAudioSystem.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

AudioSourceInfo source(std::uint32_t index, std::string name, std::string description, std::uint32_t channels = 1,
                       std::optional<double> volume = 1.0, std::optional<std::uint32_t> monitorOf = std::nullopt) {
    AudioSourceInfo info;
    info.index = index;
    info.name = std::move(name);
    info.description = std::move(description);
    info.channels = channels;
    info.volume = volume;
    info.monitorOfSink = monitorOf;
    return info;
}

// Counts change calls and the threads they came on; every wait is bounded.
struct Changes {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    std::thread::id lastThread;

    std::function<void()> handler() {
        return [this] {
            std::lock_guard lock(mutex);
            ++calls;
            lastThread = std::this_thread::get_id();
            changed.notify_all();
        };
    }
    bool waitForCalls(int atLeast, std::chrono::milliseconds timeout = 15s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return calls >= atLeast; });
    }
    int count() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

TEST(CoreAudioMicrophoneListing, ListsVisibleInputsOncePerUidInNameOrder) {
    auto audio = std::make_shared<FakeAudioSystem>();
    audio->setSources({
        source(1, "usb", "beta USB"),
        source(2, "call.monitor", "Monitor of Call", 2, 1.0, 7), // hears an output
        source(3, "silent", "No channels", 0),
        source(4, "", "Nameless"),
        source(5, "plain", ""), // no description: shown by its name
        source(6, "usb", "Beta again"), // a later duplicate of a uid
        source(7, "builtin", "Alpha"),
        source(8, "headset", "Gamma"),
    });
    CoreAudioMicrophoneListing listing(audio);
    const std::vector<MicrophoneDevice> expected = {
        {"builtin", "Alpha"}, {"usb", "beta USB"}, {"headset", "Gamma"}, {"plain", "plain"}};
    EXPECT_EQ(listing.devices(), expected);

    EXPECT_EQ(CoreAudioMicrophoneListing::deviceID(*audio, "headset"), 8u);
    EXPECT_EQ(CoreAudioMicrophoneListing::deviceID(*audio, "call.monitor"), 2u);
    EXPECT_FALSE(CoreAudioMicrophoneListing::deviceID(*audio, "unplugged"));
}

TEST(CoreAudioMicrophoneListing, ChangesArriveOnTheListQueueUntilCancelled) {
    auto audio = std::make_shared<FakeAudioSystem>();
    CoreAudioMicrophoneListing listing(audio);
    Changes changes;
    auto observation = listing.observeChanges(changes.handler());
    audio->raise(AudioEventKind::sourcesChanged);
    ASSERT_TRUE(changes.waitForCalls(1));
    {
        std::lock_guard lock(changes.mutex);
        EXPECT_NE(changes.lastThread, std::this_thread::get_id());
    }
    observation->cancel();
    observation->cancel(); // a second cancel does nothing
    audio->raise(AudioEventKind::sourcesChanged);
    EXPECT_FALSE(changes.waitForCalls(2, 300ms));
}

TEST(CoreAudioMicrophoneListing, AHandlerMayCancelAndReleaseItsOwnObservation) {
    auto audio = std::make_shared<FakeAudioSystem>();
    CoreAudioMicrophoneListing listing(audio);
    std::shared_ptr<MicrophoneChangeObservation> observation;
    std::mutex mutex;
    Changes changes;
    observation = listing.observeChanges([&, count = changes.handler()] {
        count();
        std::lock_guard lock(mutex);
        observation->cancel();
        observation.reset();
    });
    audio->raise(AudioEventKind::sourcesChanged);
    ASSERT_TRUE(changes.waitForCalls(1));
    audio->raise(AudioEventKind::sourcesChanged);
    EXPECT_FALSE(changes.waitForCalls(2, 300ms));
    std::lock_guard lock(mutex);
    EXPECT_FALSE(observation);
}

TEST(CoreAudioInputVolumeReader, ReadsTheNamedMicrophoneElseTheDefaultInput) {
    auto audio = std::make_shared<FakeAudioSystem>();
    audio->setSources({source(1, "builtin", "Built-in", 2, 0.25), source(2, "usb", "USB", 1, 0.75),
                       source(3, "fixed", "No volume control", 1, std::nullopt)});
    CoreAudioInputVolumeReader reader(audio);
    audio->setDefaults(std::nullopt, std::string("builtin"));
    const struct {
        std::optional<std::string> uid;
        std::optional<double> volume;
    } cases[] = {
        {"usb", 0.75},
        {std::nullopt, 0.25},
        {"unplugged", 0.25}, // the default input instead
        {"fixed", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(reader.inputVolume(c.uid), c.volume) << c.uid.value_or("(default)");

    audio->setDefaults(std::nullopt, std::nullopt);
    EXPECT_FALSE(reader.inputVolume(std::nullopt));
    EXPECT_EQ(reader.inputVolume(std::string("usb")), 0.75);
    audio->setDefaults(std::nullopt, std::string("gone"));
    EXPECT_FALSE(reader.inputVolume(std::string("unplugged")));
}

TEST(FakeMicrophoneDevices, BehaveLikeTheRealOnes) {
    FakeMicrophoneListing listing;
    Changes changes;
    auto observation = listing.observeChanges(changes.handler());
    listing.setDevices({{"usb", "USB"}});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(listing.devices(), (std::vector<MicrophoneDevice>{{"usb", "USB"}}));
    observation.reset(); // releasing cancels
    EXPECT_EQ(listing.observerCount(), 0u);
    listing.setDevices({});
    EXPECT_EQ(changes.count(), 1);

    FakeInputVolumeReader reader;
    reader.setVolume("usb", 0.5);
    reader.setVolume("builtin", 0.9);
    reader.setDefault(std::string("builtin"));
    EXPECT_EQ(reader.inputVolume(std::string("usb")), 0.5);
    EXPECT_EQ(reader.inputVolume(std::string("gone")), 0.9);
    reader.removeDevice("builtin");
    EXPECT_FALSE(reader.inputVolume(std::nullopt));
}

// The real sound server: a private PulseAudio with the microphone source "mic" and two null sinks.
class PulseMicrophoneTest : public ::testing::Test {
protected:
    testing::TestEnvironment environment;
    testing::PulseServer server;
    std::shared_ptr<SystemAudioSystem> audio = std::make_shared<SystemAudioSystem>();

    static bool lists(const std::vector<MicrophoneDevice>& devices, const std::string& uid) {
        return std::any_of(devices.begin(), devices.end(), [&](const MicrophoneDevice& device) { return device.uid == uid; });
    }
};

TEST_F(PulseMicrophoneTest, ListsTheServersMicrophoneButNoMonitor) {
    CoreAudioMicrophoneListing listing(audio);
    const auto devices = listing.devices();
    ASSERT_TRUE(lists(devices, "mic"));
    for (const auto& device : devices) {
        EXPECT_EQ(device.uid.find(".monitor"), std::string::npos) << device.uid;
        EXPECT_FALSE(device.name.empty());
    }
    EXPECT_TRUE(CoreAudioMicrophoneListing::deviceID(*audio, "mic"));
    EXPECT_FALSE(CoreAudioMicrophoneListing::deviceID(*audio, "no-such-microphone"));
}

TEST_F(PulseMicrophoneTest, SeesAMicrophoneArriveAndLeave) {
    CoreAudioMicrophoneListing listing(audio);
    Changes changes;
    auto observation = listing.observeChanges(changes.handler());
    const int module = server.loadModule("module-remap-source", "master=call.monitor source_name=headsetmic");
    ASSERT_TRUE(changes.waitForCalls(1));
    // Events may come before the list settles; read again until it shows the new microphone.
    bool arrived = false;
    for (int i = 0; i < 100 && !(arrived = lists(listing.devices(), "headsetmic")); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(arrived);

    const int before = changes.count();
    server.unloadModule(module);
    ASSERT_TRUE(changes.waitForCalls(before + 1));
    bool left = false;
    for (int i = 0; i < 100 && !(left = !lists(listing.devices(), "headsetmic")); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(left);

    observation->cancel();
    const int afterCancel = changes.count();
    server.unloadModule(server.loadModule("module-remap-source", "master=call.monitor source_name=latemic"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(changes.count(), afterCancel);
}

TEST_F(PulseMicrophoneTest, ReadsTheSourceVolume) {
    CoreAudioInputVolumeReader reader(audio);
    ASSERT_TRUE(server.runTool({"pactl", "set-source-volume", "mic", "50%"}).status.succeeded());
    const auto half = reader.inputVolume(std::string("mic"));
    ASSERT_TRUE(half);
    EXPECT_NEAR(*half, 0.5, 0.01);
    // "mic" is the server's default input, so the default and an unknown microphone read it too.
    ASSERT_EQ(audio->defaultSourceName(), "mic");
    EXPECT_EQ(reader.inputVolume(std::nullopt), half);
    EXPECT_EQ(reader.inputVolume(std::string("unplugged")), half);

    ASSERT_TRUE(server.runTool({"pactl", "set-source-volume", "mic", "150%"}).status.succeeded());
    EXPECT_EQ(reader.inputVolume(std::string("mic")), 1.0); // above 100 % reads as full
}

} // namespace
} // namespace lumivane
