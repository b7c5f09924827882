#include "audio/PCM16WaveChunk.h"
#include "audio/SteadyLevel.h"
#include "core/concurrency/FakeClock.h"

#include "WaveFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <thread>

namespace lumivane {
namespace {

using namespace lumivane::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(InputVolumeMovementTest, MovesAtOneTenth) {
    EXPECT_TRUE(InputVolumeMovement::moved({0.5, 0.6}));
    EXPECT_FALSE(InputVolumeMovement::moved({0.5, 0.5999}));
    EXPECT_FALSE(InputVolumeMovement::moved({0.9}));
    EXPECT_FALSE(InputVolumeMovement::moved({}));
}

class ScriptedVolume : public InputVolumeReading {
public:
    std::optional<double> inputVolume(const std::optional<std::string>& deviceUID) override {
        std::lock_guard guard(lock);
        devices.push_back(deviceUID);
        if (script.empty()) return std::nullopt;
        const auto next = script.front();
        script.pop_front();
        return next;
    }
    std::mutex lock;
    std::deque<std::optional<double>> script;
    std::vector<std::optional<std::string>> devices;
};

// Waits, with a time-out, until the sampler has asked for the volume `count` times and parked in its sleep.
bool waitForReadings(ScriptedVolume& volume, FakeClock& clock, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::size_t asked = 0;
        {
            std::lock_guard guard(volume.lock);
            asked = volume.devices.size();
        }
        if (asked >= count && clock.sleepers() == 1) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(InputVolumeSamplerTest, ReadsEveryIntervalAndMarksAMovedFile) {
    auto volume = std::make_shared<ScriptedVolume>();
    volume->script = {1.7, std::nullopt, std::nullopt, -0.2, 0.5};
    FakeClock clock;
    SteadyLevelRegistry registry;
    std::mutex logLock;
    std::vector<std::string> log;
    InputVolumeSampler sampler(volume, registry, clock, InputVolumeSampler::interval, [&](const std::string& line) {
        std::lock_guard guard(logLock);
        log.push_back(line);
    });
    sampler.begin("usb-mic", "/m/./mic.wav");
    ASSERT_TRUE(waitForReadings(*volume, clock, 1)); // the first reading comes at once
    for (std::size_t asked = 2; asked <= 5; ++asked) {
        clock.advance(InputVolumeSampler::interval);
        ASSERT_TRUE(waitForReadings(*volume, clock, asked));
    }
    const auto readings = sampler.end();
    EXPECT_EQ(readings, (std::vector<double>{1.0, 0.0, 0.5}));
    EXPECT_TRUE(registry.isMarkedMoved("/m/mic.wav"));
    EXPECT_EQ(sampler.readings(), readings);
    EXPECT_EQ(log, (std::vector<std::string>{"input volume 1.000", "input volume not readable", "input volume 0.000",
                                              "input volume 0.500", "input volume moved, levelled copy for transcription"}));
    EXPECT_EQ(volume->devices.front(), "usb-mic");
}

TEST(InputVolumeSamplerTest, AWatchWithoutReadingsMarksNothing) {
    auto volume = std::make_shared<ScriptedVolume>();
    FakeClock clock;
    SteadyLevelRegistry registry;
    InputVolumeSampler sampler(volume, registry, clock, InputVolumeSampler::interval, nullptr);
    EXPECT_TRUE(sampler.end().empty()); // without a watch
    sampler.begin(std::nullopt, "/m/mic.wav");
    ASSERT_TRUE(waitForReadings(*volume, clock, 1));
    EXPECT_TRUE(sampler.end().empty());
    EXPECT_FALSE(registry.isMarkedMoved("/m/mic.wav"));
    // A sampler released mid-watch stops its task rather than leaving it running.
    auto other = std::make_unique<InputVolumeSampler>(volume, registry, clock, InputVolumeSampler::interval, nullptr);
    other->begin(std::nullopt, "/m/mic.wav");
    other.reset();
    EXPECT_EQ(clock.sleepers(), 0);
}

TEST(SteadyLevelerTest, GainsFollowTheSpeechNeighbourhood) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_NEAR(SteadyLeveler::gains({-40}, {0.01})[0], 17, 1e-12);
    EXPECT_NEAR(SteadyLeveler::gains({-5}, {0.5})[0], -12, 1e-12);
    EXPECT_NEAR(SteadyLeveler::gains({-40}, {0.49})[0], 20 * std::log10(0.98 / 0.49), 1e-12);
    EXPECT_EQ(SteadyLeveler::gains({-60, -inf}, {0.001, 0}), (std::vector<double>{0, 0}));
    // 30 blocks: speech at −40 dB, then 25 blocks of −60 dB: blocks beyond the reach of speech keep +17 dB.
    std::vector<double> levels(5, -40.0);
    levels.resize(30, -60.0);
    const auto gains = SteadyLeveler::gains(levels, std::vector<double>(30, 0.001));
    EXPECT_NEAR(gains[29], 17, 1e-12);
    // The 70th percentile: of 21 neighbours, the 15th smallest.
    std::vector<double> ramp;
    for (int i = 0; i < 21; ++i) ramp.push_back(-45 + i);
    EXPECT_NEAR(SteadyLeveler::gains(ramp, std::vector<double>(21, 0.001))[10], -23 - (-45 + 14), 1e-12);
}

std::string waveOf(const std::vector<std::int16_t>& samples) {
    const auto header = PCM16WaveChunk::canonicalHeader(static_cast<std::uint32_t>(samples.size() * 2), 16000);
    std::string bytes(header.begin(), header.end());
    bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    return bytes;
}

std::vector<std::int16_t> samplesOf(const fs::path& file) {
    const PCM16WaveChunk wave(file);
    const std::string bytes = readBytes(file);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(wave.frames()));
    std::memcpy(samples.data(), bytes.data() + wave.dataOffset, static_cast<std::size_t>(wave.dataByteCount));
    return samples;
}

TEST(SteadyLevelCopyTest, QuietSpeechIsBroughtUpInAPrivateFolder) {
    TestEnvironment environment;
    const fs::path source = environment.root() / "meeting" / "mic.wav";
    // 2 s of a tone at −40 dB RMS.
    std::vector<std::int16_t> quiet(32000);
    const double amplitude = std::pow(10.0, -40.0 / 20) * std::sqrt(2.0) * 32768;
    for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * 200 * static_cast<double>(i) / 16000)));
    writeBytes(source, waveOf(quiet));

    const auto analysis = SteadyLevelCopy::analyze(source);
    EXPECT_EQ(analysis.framesPerBlock, 1600);
    ASSERT_EQ(analysis.levels.size(), 20u);
    EXPECT_NEAR(analysis.levels[5], -40, 0.05);

    const auto [copy, folder] = SteadyLevelCopy::temporaryCopy(source);
    EXPECT_EQ(copy.filename(), "mic.wav");
    EXPECT_EQ(folder.parent_path(), environment.runtimeDir() / "lumivane");
    EXPECT_EQ(folder.filename().string().rfind("LumivaneSteadyLevel-", 0), 0u);
    EXPECT_EQ(permissionsOf(folder), 0700u);
    EXPECT_EQ(permissionsOf(copy), 0600u);
    const auto levelled = samplesOf(copy);
    ASSERT_EQ(levelled.size(), quiet.size());
    // +17 dB throughout: the first block's ramp runs from its own gain to itself.
    const double factor = std::pow(10.0, 17.0 / 20);
    for (std::size_t i = 0; i < levelled.size(); i += 37) ASSERT_NEAR(levelled[i], quiet[i] * factor, 2.0) << i;
    fs::remove_all(folder);
}

TEST(SteadyLevelCopyTest, SilenceIsCopiedUnchangedAndTheRawFileIsNeverOverwritten) {
    TestEnvironment environment;
    const fs::path source = environment.root() / "mic.wav";
    std::vector<std::int16_t> faint(8000);
    for (std::size_t i = 0; i < faint.size(); ++i) faint[i] = static_cast<std::int16_t>(i % 7) - 3; // about −80 dB
    writeBytes(source, waveOf(faint));
    SteadyLevelCopy::write(source, environment.root() / "copy.wav");
    EXPECT_EQ(samplesOf(environment.root() / "copy.wav"), faint);

    fs::create_symlink(source, environment.root() / "link.wav");
    for (const auto& destination : {source, environment.root() / "." / "mic.wav", environment.root() / "link.wav"}) {
        try {
            SteadyLevelCopy::write(source, destination);
            ADD_FAILURE() << destination;
        } catch (const SteadyLevelError& error) {
            EXPECT_EQ(error.kind(), SteadyLevelError::Case::copyIsTheRawFile);
        }
    }
    EXPECT_EQ(samplesOf(source), faint);

    writeBytes(environment.root() / "bad.wav", "no audio here");
    try {
        SteadyLevelCopy::temporaryCopy(environment.root() / "bad.wav");
        FAIL();
    } catch (const SteadyLevelError& error) {
        EXPECT_EQ(error.kind(), SteadyLevelError::Case::cannotRead);
    }
    EXPECT_TRUE(fs::is_empty(environment.runtimeDir() / "lumivane"));
}

} // namespace
} // namespace lumivane
