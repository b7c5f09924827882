#include "core/Transcription/SpeechActivityGate.h"

#include "core/Transcription/SpeechActivityAudio.h"
#include "core/base/AtomicFile.h"
#include "support/TestEnvironment.h"

#include <cmath>
#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Range = SpeechActivityGate::FrameRange;
using Plan = SpeechActivityGate::Plan;

std::vector<double> silenceWith(std::int64_t frames, const std::vector<Range>& loud, double level = -20.0) {
    std::vector<double> levels(static_cast<std::size_t>(frames), -160.0);
    for (const Range& range : loud) {
        for (auto i = range.lower; i < range.upper; ++i)
            levels[static_cast<std::size_t>(i)] = level;
    }
    return levels;
}

TEST(SpeechActivityGate, ThresholdFollowsTheQuietFloorWithinItsBounds) {
    const SpeechActivityGate gate;
    EXPECT_EQ(gate.threshold({}), -60.0);
    EXPECT_EQ(gate.threshold(std::vector<double>(100, -160.0)), -60.0);
    EXPECT_EQ(gate.threshold(std::vector<double>(100, -30.0)), -42.0);
    EXPECT_EQ(gate.threshold(std::vector<double>(100, -55.0)), -45.0);
    // The 10th percentile: index count / 10 of the sorted levels.
    std::vector<double> levels(20, -20.0);
    levels[0] = -100.0;
    levels[1] = -90.0;
    levels[2] = -52.0;
    EXPECT_EQ(gate.threshold(levels), -42.0);
    levels[2] = -58.0;
    EXPECT_EQ(gate.threshold(levels), -48.0);
}

TEST(SpeechActivityGate, PlansSilenceWholeAndRegions) {
    const SpeechActivityGate gate;
    EXPECT_EQ(gate.plan({}), Plan::silent());
    EXPECT_EQ(gate.plan(std::vector<double>(6000, -160.0)), Plan::silent());
    EXPECT_EQ(gate.plan(std::vector<double>(6000, -30.0)), Plan::whole());
    EXPECT_EQ(gate.plan(silenceWith(6000, {{1000, 1009}})), Plan::silent());
    EXPECT_EQ(gate.plan(silenceWith(6000, {{1000, 1010}})), Plan::regions({{950, 1060}}));
    // Cut at the file's ends.
    EXPECT_EQ(gate.plan(silenceWith(6000, {{10, 30}, {5980, 6000}})), Plan::regions({{0, 80}, {5930, 6000}}));
}

TEST(SpeechActivityGate, BridgesUpToTwoHundredQuietFrames) {
    const SpeechActivityGate gate;
    EXPECT_EQ(gate.plan(silenceWith(6000, {{1000, 1010}, {1210, 1220}})), Plan::regions({{950, 1270}}));
    EXPECT_EQ(gate.plan(silenceWith(6000, {{1000, 1010}, {1211, 1221}})),
              Plan::regions({{950, 1060}, {1161, 1271}}));
    // Short bursts joined by a bridge count together.
    EXPECT_EQ(gate.plan(silenceWith(6000, {{1000, 1005}, {1100, 1105}})), Plan::regions({{950, 1155}}));

    SpeechActivityGate wide;
    wide.paddingFrames = 150;
    EXPECT_EQ(wide.plan(silenceWith(6000, {{1000, 1010}, {1211, 1221}})), Plan::regions({{850, 1371}}));
}

TEST(SpeechActivityGate, TakesTheWholeFileFromNinetyPercentCoverage) {
    SpeechActivityGate gate;
    gate.paddingFrames = 0;
    gate.bridgeFrames = 0;
    EXPECT_EQ(gate.plan(silenceWith(1000, {{0, 900}})), Plan::whole());
    EXPECT_EQ(gate.plan(silenceWith(10000, {{0, 8999}})), Plan::regions({{0, 8999}}));
}

TEST(SpeechActivityGate, LevelIsTheMeanSquareInDecibels) {
    EXPECT_EQ(SpeechActivityGate::level(0, 10), -160.0);
    EXPECT_EQ(SpeechActivityGate::level(5, 0), -160.0);
    EXPECT_EQ(SpeechActivityGate::level(std::nan(""), 3), -160.0);
    EXPECT_DOUBLE_EQ(SpeechActivityGate::level(10, 10), 0.0);
    EXPECT_DOUBLE_EQ(SpeechActivityGate::level(1, 100), -20.0);
    EXPECT_EQ(SpeechActivityGate::level(1e-30, 1), -160.0);
}

TEST(SpeechActivityLevels, MapsFramesAndSamples) {
    SpeechActivityAudio::Levels levels;
    levels.sampleRate = 16000;
    levels.samplesPerFrame = 160;
    levels.length = 1000;
    EXPECT_EQ(levels.sample(3), 480);
    EXPECT_EQ(levels.sample(7), 1000);
    EXPECT_EQ(levels.sample(std::numeric_limits<std::int64_t>::max()), 1000);
    EXPECT_EQ(levels.milliseconds(8), 1);
    EXPECT_EQ(levels.milliseconds(24), 2);
    EXPECT_EQ(levels.milliseconds(16000), 1000);
}

// A 16-bit PCM WAV file of the given samples.
std::string wave(const std::vector<std::int16_t>& samples, std::uint32_t rate = 16000,
                 std::uint16_t channels = 1) {
    std::string out = "RIFF";
    const auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto put16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<char>(v));
        out.push_back(static_cast<char>(v >> 8));
    };
    put32(static_cast<std::uint32_t>(36 + samples.size() * 2));
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    put32(rate * channels * 2);
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    out += "LIST"; // a chunk to skip
    put32(3);
    out += "abc";
    out.push_back('\0');
    out += "data";
    put32(static_cast<std::uint32_t>(samples.size() * 2));
    for (const auto s : samples)
        put16(static_cast<std::uint16_t>(s));
    return out;
}

TEST(SpeechActivityAudio, ReadsLevelsInTenMillisecondFramesWithAShortLastFrame) {
    testing::TestEnvironment environment;
    std::vector<std::int16_t> samples(1000, 0);
    for (std::size_t i = 160; i < 320; ++i)
        samples[i] = (i % 2) ? 16384 : -16384; // -6 dBFS
    samples[999] = 32767;
    const auto path = environment.root() / "mic.wav";
    testing::writeFile(path, wave(samples));

    const auto levels = SpeechActivityAudio::levels(path);
    EXPECT_EQ(levels.sampleRate, 16000);
    EXPECT_EQ(levels.samplesPerFrame, 160);
    EXPECT_EQ(levels.length, 1000);
    ASSERT_EQ(levels.levels.size(), 7u);
    EXPECT_EQ(levels.levels[0], -160.0);
    EXPECT_NEAR(levels.levels[1], 20 * std::log10(0.5), 1e-9);
    EXPECT_NEAR(levels.levels[6], 10 * std::log10((32767.0 / 32768) * (32767.0 / 32768) / 40), 1e-9);
}

TEST(SpeechActivityAudio, RefusesEmptyAndForeignFiles) {
    testing::TestEnvironment environment;
    const auto empty = environment.root() / "empty.wav";
    testing::writeFile(empty, wave({}));
    EXPECT_THROW(SpeechActivityAudio::levels(empty), SpeechActivityAudio::Failure);
    const auto text = environment.root() / "notes.wav";
    testing::writeFile(text, "not audio at all, just some words");
    EXPECT_THROW(SpeechActivityAudio::levels(text), SpeechActivityAudio::Failure);
    EXPECT_THROW(SpeechActivityAudio::levels(environment.root() / "missing.wav"), FileError);
}

TEST(SpeechActivityAudio, ReadsAFileCutShortByACrash) {
    testing::TestEnvironment environment;
    std::string bytes = wave(std::vector<std::int16_t>(800, 1000));
    bytes.resize(bytes.size() - 401); // claims 800 samples, holds 599 and a half
    const auto path = environment.root() / "system.wav";
    testing::writeFile(path, bytes);
    const auto levels = SpeechActivityAudio::levels(path);
    EXPECT_EQ(levels.length, 599);
    EXPECT_EQ(levels.levels.size(), 4u);
}

TEST(SpeechActivityAudio, WritesExactExcerptsAndFailsPastTheEnd) {
    testing::TestEnvironment environment;
    std::vector<std::int16_t> samples(40000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i % 30000 - 15000);
    const auto source = environment.root() / "mic.wav";
    testing::writeFile(source, wave(samples));

    const auto excerpt = environment.root() / "excerpt.wav";
    SpeechActivityAudio::writeExcerpt(source, {100, 20100}, excerpt);
    const std::vector<std::int16_t> expected(samples.begin() + 100, samples.begin() + 20100);
    EXPECT_EQ(testing::readFile(excerpt), wave(expected).erase(36, 12)); // our writer adds no LIST chunk

    const auto empty = environment.root() / "empty.wav";
    SpeechActivityAudio::writeExcerpt(source, {500, 500}, empty);
    EXPECT_EQ(testing::readFile(empty), wave({}).erase(36, 12));

    const auto past = environment.root() / "past.wav";
    EXPECT_THROW(SpeechActivityAudio::writeExcerpt(source, {39000, 41000}, past),
                 SpeechActivityAudio::Failure);
    const std::vector<std::int16_t> kept(samples.begin() + 39000, samples.end());
    EXPECT_EQ(testing::readFile(past), wave(kept).erase(36, 12));
}

} // namespace
} // namespace lumivane
