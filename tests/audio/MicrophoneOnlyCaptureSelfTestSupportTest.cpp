#include "audio/CaptureError.h"
#include "audio/MicrophoneOnlyCaptureSelfTestSupport.h"
#include "audio/PCM16WaveChunk.h"

#include "WaveFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using namespace lumivane::testing;
namespace fs = std::filesystem;

TEST(MicrophoneOnlyCaptureSelfTestSupportTest, WritesAlignedChannelsWithSignalAndSilence) {
    TestEnvironment environment;
    const fs::path folder = environment.root() / "scratch";
    fs::create_directories(folder);
    const auto report = MicrophoneOnlyCaptureSelfTestSupport::writeFixture(folder / "mic.wav", folder / "system.wav");
    EXPECT_EQ(report, (MicrophoneOnlyCaptureFixtureReport{81000, 81000, 80000, 80000, true, true}));
    EXPECT_FALSE(fs::exists(folder / ".mic.chunks"));
    const std::string mic = readBytes(folder / "mic.wav");
    EXPECT_EQ(mic.substr(44), std::string(162000, '\x01'));
}

TEST(MicrophoneOnlyCaptureSelfTestSupportTest, AnExistingMicrophoneFileStopsEverything) {
    TestEnvironment environment;
    const fs::path folder = environment.root();
    writeBytes(folder / "mic.wav", "x");
    EXPECT_THROW(MicrophoneOnlyCaptureSelfTestSupport::writeFixture(folder / "mic.wav", folder / "system.wav"), CaptureError);
    EXPECT_FALSE(fs::exists(folder / ".system.chunks"));
    EXPECT_FALSE(fs::exists(folder / ".mic.chunks"));
}

TEST(MicrophoneOnlyCaptureSelfTestSupportTest, FindsASingleNonZeroSample) {
    TestEnvironment environment;
    const auto header = PCM16WaveChunk::canonicalHeader(2000, 16000);
    std::string silent(header.begin(), header.end());
    silent += std::string(2000, '\0');
    writeBytes(environment.root() / "silent.wav", silent);
    EXPECT_FALSE(MicrophoneOnlyCaptureSelfTestSupport::containsNonzeroByte(environment.root() / "silent.wav"));
    silent[44 + 1500] = 1;
    writeBytes(environment.root() / "one.wav", silent);
    EXPECT_TRUE(MicrophoneOnlyCaptureSelfTestSupport::containsNonzeroByte(environment.root() / "one.wav"));
}

} // namespace
} // namespace lumivane
