#include "audio/AudioFileInspector.h"
#include "audio/FFmpegError.h"

#include "WaveFixtures.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using namespace lumivane::testing;
namespace fs = std::filesystem;

void sox(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"sox"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto child = ChildProcess::spawn(argv);
    const auto status = child.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status && status->succeeded()) << child.standardError();
}

class AudioFileInspectorTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    fs::path folder = environment.root();

    fs::path tone(const std::string& name, const std::vector<std::string>& format, const std::string& seconds) {
        std::vector<std::string> arguments{"-n"};
        arguments.insert(arguments.end(), format.begin(), format.end());
        arguments.push_back((folder / name).string());
        for (const auto& word : {"synth", seconds.c_str(), "sine", "440"}) arguments.emplace_back(word);
        sox(arguments);
        return folder / name;
    }
};

TEST_F(AudioFileInspectorTest, ReportsTheOnDiskFormat) {
    const auto wav = tone("a.wav", {"-r", "16000", "-c", "1", "-b", "16"}, "1.5");
    const auto report = AudioFileInspector::inspect(wav);
    EXPECT_EQ(report.url, wav);
    EXPECT_EQ(report.sampleRate, 16000);
    EXPECT_EQ(report.channelCount, 1);
    EXPECT_TRUE(report.isLinearPCM);
    EXPECT_EQ(report.bitsPerChannel, 16u);
    EXPECT_EQ(report.frameCount, 24000);
    EXPECT_DOUBLE_EQ(report.duration, 1.5);
    EXPECT_EQ(report.fileSizeBytes, static_cast<std::int64_t>(fs::file_size(wav)));

    const auto flac = tone("a.flac", {"-r", "16000", "-c", "1", "-b", "16"}, "1");
    const auto compressed = AudioFileInspector::inspect(flac);
    EXPECT_FALSE(compressed.isLinearPCM);
    EXPECT_NEAR(compressed.duration, 1.0, 0.01);

    writeBytes(folder / "empty.wav", waveFile({subChunk("fmt ", fmtBody(1, 1, 16000, 16)), subChunk("data", "")}));
    EXPECT_EQ(AudioFileInspector::inspect(folder / "empty.wav").frameCount, 0);

    writeBytes(folder / "noise.wav", "this is not audio at all, just text");
    EXPECT_THROW(AudioFileInspector::inspect(folder / "noise.wav"), FFmpegError);
}

TEST_F(AudioFileInspectorTest, ValidatesEachChannelOnItsOwn) {
    const auto good = tone("good.wav", {"-r", "16000", "-c", "1", "-b", "16"}, "10");
    const auto shortValid = tone("short.wav", {"-r", "16000", "-c", "1", "-b", "16"}, "3");
    const auto tiny = tone("tiny.wav", {"-r", "16000", "-c", "1", "-b", "16"}, "0.2");
    const auto cd = tone("cd.wav", {"-r", "44100", "-c", "1", "-b", "16"}, "1");
    const auto stereo = tone("stereo.wav", {"-r", "16000", "-c", "2", "-b", "16"}, "1");
    const auto floats = tone("float.wav", {"-r", "16000", "-c", "1", "-e", "floating-point", "-b", "32"}, "1");
    const auto flac = tone("f.flac", {"-r", "16000", "-c", "1", "-b", "16"}, "1");
    writeBytes(folder / "16001.wav", waveFile({subChunk("fmt ", fmtBody(1, 1, 16001, 16)), subChunk("data", samplesOf(16001))}));
    const fs::path missing = folder / "missing.wav";

    EXPECT_NO_THROW(AudioFileInspector::validateDualChannel(good, shortValid, 0.25));

    struct Case {
        fs::path microphone;
        fs::path system;
        AudioInspectionError::Case kind;
        fs::path named;
        std::string message;
    };
    const Case cases[] = {
        {missing, good, AudioInspectionError::Case::fileNotFound, missing, "Audio file not found: " + missing.string() + "."},
        // Both files are inspected before either is validated.
        {cd, missing, AudioInspectionError::Case::fileNotFound, missing, ""},
        {tiny, good, AudioInspectionError::Case::tooShort, tiny,
         "Audio at " + tiny.string() + " is only 0.200 seconds; expected at least 0.250."},
        {good, cd, AudioInspectionError::Case::unexpectedSampleRate, cd,
         "Expected 16 kHz audio at " + cd.string() + ", found 44100.0 Hz."},
        {folder / "16001.wav", good, AudioInspectionError::Case::unexpectedSampleRate, folder / "16001.wav", ""},
        {stereo, good, AudioInspectionError::Case::unexpectedChannelCount, stereo,
         "Expected mono audio at " + stereo.string() + ", found 2 channels."},
        {floats, good, AudioInspectionError::Case::unexpectedEncoding, floats,
         "Expected 16-bit linear PCM audio at " + floats.string() +
             ", found 32 bits per channel or a non-PCM encoding."},
        {good, flac, AudioInspectionError::Case::unexpectedEncoding, flac, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.microphone.filename().string() + " + " + c.system.filename().string());
        try {
            AudioFileInspector::validateDualChannel(c.microphone, c.system, 0.25);
            ADD_FAILURE() << "accepted";
        } catch (const AudioInspectionError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_EQ(error.url(), c.named);
            if (!c.message.empty()) {
                EXPECT_EQ(error.errorDescription(), c.message);
            }
        }
    }
}

} // namespace
} // namespace lumivane
