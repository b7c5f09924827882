#include "audio/AudioFileInspector.h"
#include "audio/AudioImportConverter.h"
#include "audio/PCM16WaveChunk.h"
#include "core/concurrency/Cancellation.h"

#include "MediaFixtures.h"
#include "WaveFixtures.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace lumivane {
namespace {

using namespace lumivane::testing;
namespace fs = std::filesystem;

void run(const std::vector<std::string>& argv) {
    auto child = ChildProcess::spawn(argv);
    const auto status = child.wait(std::chrono::seconds(60));
    ASSERT_TRUE(status && status->succeeded()) << child.standardError();
}

std::vector<std::int16_t> samplesOfWave(const fs::path& file) {
    const PCM16WaveChunk wave(file);
    const std::string bytes = readBytes(file);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(wave.frames()));
    std::memcpy(samples.data(), bytes.data() + wave.dataOffset, static_cast<std::size_t>(wave.dataByteCount));
    return samples;
}

double rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(to - from)) / 32768;
}

class AudioImportConverterTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    fs::path folder = environment.root();
    fs::path destination = folder / "converted.wav";
};

TEST_F(AudioImportConverterTest, AcceptsTheListedExtensions) {
    const auto& extensions = AudioImportConverter::supportedExtensions();
    EXPECT_EQ(extensions.size(), 11u);
    EXPECT_TRUE(extensions.count("flac"));
    EXPECT_FALSE(extensions.count("ogg"));
    EXPECT_FALSE(extensions.count("FLAC"));
}

TEST_F(AudioImportConverterTest, ConvertsStereo48kToCaptureFormatWithMonotonicProgress) {
    const fs::path source = folder / "talk.wav";
    run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", source.string(), "synth", "3", "sine", "300", "vol", "0.5"});
    writeBytes(destination, "an older file");
    EXPECT_NEAR(AudioImportConverter::duration(source), 3.0, 0.001);
    std::vector<double> reports;
    const double seconds = AudioImportConverter::convert(source, destination, [&](double value) { reports.push_back(value); });
    const auto report = AudioFileInspector::inspect(destination);
    EXPECT_EQ(report.sampleRate, 16000);
    EXPECT_EQ(report.channelCount, 1);
    EXPECT_EQ(report.bitsPerChannel, 16u);
    const auto bytes = static_cast<double>(fs::file_size(destination) - 44);
    EXPECT_DOUBLE_EQ(seconds, bytes / 32000);
    EXPECT_NEAR(seconds, 3.0, 0.01);
    EXPECT_EQ(permissionsOf(destination), 0600u);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_GE(reports.front(), 0);
    EXPECT_EQ(reports.back(), 1);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i], reports[i - 1]);
        if (i + 1 < reports.size()) {
            EXPECT_GE(reports[i] - reports[i - 1], 0.01);
        }
    }
    // Both channels at half scale mix down to a tone at half scale (RMS ≈ 0.354).
    const auto samples = samplesOfWave(destination);
    EXPECT_NEAR(rms(samples, 1000, samples.size() - 1000), 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(AudioImportConverterTest, MixesEveryAudioStreamOfAVideo) {
    const fs::path source = folder / "call.mov";
    // Two audio tracks, the second starting one second in, beside a video track.
    writeMediaFile(source, {FixtureStream{.video = true},
                            FixtureStream{.sampleRate = 16000, .channels = 1, .samples = sine(16000, 1, 3, 440, 0.3)},
                            FixtureStream{.sampleRate = 44100, .channels = 2, .samples = sine(44100, 2, 1, 440, 0.3), .startSeconds = 1}});
    const double seconds = AudioImportConverter::convert(source, destination);
    EXPECT_NEAR(seconds, 3.0, 0.05);
    const auto samples = samplesOfWave(destination);
    // While both play the same tone in phase the level doubles; before and after only the first plays.
    const double alone = rms(samples, 2000, 14000);
    const double together = rms(samples, 18000, 30000);
    const double afterwards = rms(samples, 34000, 46000);
    EXPECT_NEAR(alone, 0.3 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(together, 2 * alone, 0.05);
    EXPECT_NEAR(afterwards, alone, 0.02);
}

TEST_F(AudioImportConverterTest, AVideoWithoutAudioLeavesTheDestinationAlone) {
    const fs::path source = folder / "screen.mov";
    writeMediaFile(source, {FixtureStream{.video = true}});
    writeBytes(destination, "keep");
    for (const auto& call : {std::function<void()>([&] { AudioImportConverter::convert(source, destination); }),
                             std::function<void()>([&] { AudioImportConverter::duration(source); })}) {
        try {
            call();
            FAIL();
        } catch (const AudioImportError& error) {
            EXPECT_EQ(error.kind(), AudioImportError::Case::noAudio);
            EXPECT_STREQ(error.what(), "screen.mov has no audio to import.");
        }
    }
    EXPECT_EQ(readBytes(destination), "keep");
}

TEST_F(AudioImportConverterTest, CancellingRemovesTheDestination) {
    const fs::path source = folder / "long.flac";
    run({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", source.string(), "synth", "60", "sine", "200"});
    std::stop_source stop;
    double lastProgress = 0;
    try {
        AudioImportConverter::convert(source, destination, [&](double value) {
            lastProgress = value;
            if (value > 0.1) stop.request_stop();
        }, stop.get_token());
        FAIL();
    } catch (const CancellationError&) {
    }
    EXPECT_LT(lastProgress, 0.5);
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(AudioImportConverterTest, RefusesToReplaceAFolderAndReportsUnreadableSources) {
    const fs::path source = folder / "a.wav";
    run({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", source.string(), "synth", "0.5", "sine", "200"});
    fs::create_directories(destination / "inside");
    try {
        AudioImportConverter::convert(source, destination);
        FAIL();
    } catch (const AudioImportError& error) {
        EXPECT_EQ(error.kind(), AudioImportError::Case::cannotWrite);
        EXPECT_STREQ(error.what(), "Lumivane could not save the audio for this import. Check that the disk has room.");
    }
    EXPECT_TRUE(fs::is_directory(destination / "inside"));

    writeBytes(folder / "notes.mp3", "plain text, not audio");
    EXPECT_THROW(AudioImportConverter::convert(folder / "notes.mp3", folder / "out.wav"), AudioImportError);
    EXPECT_FALSE(fs::exists(folder / "out.wav"));
}

TEST_F(AudioImportConverterTest, WritesAnEmptyWave) {
    AudioImportConverter::writeEmptyWave(destination);
    const std::string bytes = readBytes(destination);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(4, 4), u32(36));
    EXPECT_EQ(bytes.substr(40, 4), u32(0));
}

} // namespace
} // namespace lumivane
