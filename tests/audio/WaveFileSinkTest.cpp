#include "audio/AudioLog.h"
#include "audio/CaptureError.h"
#include "audio/PCM16WaveChunk.h"
#include "audio/WaveFileSink.h"

#include "WaveFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace lumivane {
namespace {

using namespace lumivane::testing;
namespace fs = std::filesystem;

const AudioFormat kTarget = *AudioFormat::pcm16Mono(16000);
const MediaTime kOrigin = MediaTime::make(0, 16000);

MediaTime atFrame(std::int64_t frame) { return MediaTime::make(frame, 16000); }

// A 16 kHz mono buffer whose sample i is (first + i) mod 30000, so positions can be checked in files.
PCMBuffer ramp(std::int64_t first, std::int64_t frames) {
    auto buffer = *PCMBuffer::make(kTarget, frames);
    buffer.setFrameLength(frames);
    for (std::int64_t i = 0; i < frames; ++i) buffer.int16Data()[i] = static_cast<std::int16_t>((first + i) % 30000);
    return buffer;
}

std::vector<std::int16_t> samplesIn(const fs::path& file) {
    const PCM16WaveChunk chunk(file);
    const std::string bytes = readBytes(file);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(chunk.frames()));
    std::memcpy(samples.data(), bytes.data() + chunk.dataOffset, static_cast<std::size_t>(chunk.dataByteCount));
    return samples;
}

class WaveFileSinkTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    fs::path meeting = environment.root() / "meeting";
    fs::path mic = meeting / "mic.wav";
    fs::path chunks = meeting / ".mic.chunks";

    void SetUp() override { fs::create_directories(meeting); }
    void TearDown() override { setAudioLogHandler(nullptr); }

    std::unique_ptr<WaveFileSink> makeSink(std::shared_ptr<AudioLevelMeter> meter = nullptr) {
        return std::make_unique<WaveFileSink>(mic, 16000, 5, std::move(meter), AudioLevelChannel::microphone);
    }
};

TEST(WaveFileSinkNamingTest, ChunkFolderSitsBesideTheChannelFile) {
    EXPECT_EQ(WaveFileSink::chunkDirectory("/m/mic.wav"), fs::path("/m/.mic.chunks"));
    EXPECT_EQ(WaveFileSink::chunkDirectory("/m/system.wav"), fs::path("/m/.system.chunks"));
    EXPECT_EQ(WaveFileSink::chunkDirectory("/m/a.b.wav"), fs::path("/m/.a.b.chunks"));
    EXPECT_EQ(WaveFileSink::chunkDirectory("/m/x"), fs::path("/m/.x.chunks"));
    EXPECT_EQ(WaveFileSink::chunkFileName(0), "000000.wav");
    EXPECT_EQ(WaveFileSink::chunkFileName(12), "000012.wav");
}

TEST_F(WaveFileSinkTest, CreationRefusesExistingAudioAndBadDurations) {
    fs::create_directory(chunks);
    try {
        makeSink();
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::chunkDirectoryAlreadyExists);
    }
    fs::remove(chunks);
    writeBytes(mic, "old");
    try {
        makeSink();
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::finalAudioAlreadyExists);
    }
    EXPECT_EQ(readBytes(mic), "old");
    fs::remove(mic);
    for (double duration : {0.0, 0.00001, -1.0}) {
        try {
            WaveFileSink sink(mic, 16000, duration, nullptr, AudioLevelChannel::microphone);
            FAIL();
        } catch (const CaptureError& error) {
            EXPECT_EQ(error.kind(), CaptureError::Case::invalidChunkDuration);
        }
    }
    EXPECT_FALSE(fs::exists(chunks));
    auto sink = makeSink();
    EXPECT_EQ(permissionsOf(chunks), 0700u);
    EXPECT_TRUE(fs::is_empty(chunks));
    EXPECT_EQ(sink->maximumFramesPerChunk(), 80000);
}

TEST_F(WaveFileSinkTest, SplitsIntoFiveSecondChunksAndKeepsTheOpenChunkReadable) {
    auto sink = makeSink();
    for (std::int64_t frame = 0; frame < 200000; frame += 1600) sink->appendPCM(ramp(frame, 1600), atFrame(frame), kOrigin);
    EXPECT_EQ(sink->framesWritten(), 200000);
    EXPECT_EQ(PCM16WaveChunk(chunks / "000000.wav").frames(), 80000);
    EXPECT_EQ(PCM16WaveChunk(chunks / "000001.wav").frames(), 80000);
    // Still open, yet already a valid chunk: a crash now would keep it.
    EXPECT_EQ(PCM16WaveChunk(chunks / "000002.wav").frames(), 40000);
    EXPECT_EQ(permissionsOf(chunks / "000002.wav"), 0600u);

    EXPECT_EQ(sink->finish(), 200000);
    EXPECT_FALSE(fs::exists(chunks));
    const std::string bytes = readBytes(mic);
    EXPECT_EQ(bytes.substr(4, 4), u32(400036));
    EXPECT_EQ(bytes.substr(40, 4), u32(400000));
    const auto samples = samplesIn(mic);
    for (std::size_t i = 0; i < samples.size(); i += 997) ASSERT_EQ(samples[i], static_cast<std::int16_t>(i % 30000)) << i;
    EXPECT_EQ(permissionsOf(mic), 0600u);
}

TEST_F(WaveFileSinkTest, AFullChunkIsClosedAndTheNextFrameOpensAnother) {
    auto sink = makeSink();
    sink->appendPCM(ramp(0, 80000), atFrame(0), kOrigin);
    EXPECT_EQ(PCM16WaveChunk(chunks / "000000.wav").frames(), 80000);
    EXPECT_FALSE(fs::exists(chunks / "000001.wav"));
    sink->appendPCM(ramp(80000, 1), atFrame(80000), kOrigin);
    EXPECT_EQ(PCM16WaveChunk(chunks / "000001.wav").frames(), 1);
}

TEST_F(WaveFileSinkTest, PlacesBuffersOnTheTimeline) {
    std::vector<std::pair<AudioLevelChannel, double>> readings;
    auto meter = std::make_shared<AudioLevelMeter>([](double) {});
    meter->observeReadings([&](AudioLevelChannel channel, double decibels, double) { readings.emplace_back(channel, decibels); });
    auto sink = makeSink(meter);
    sink->appendPCM(ramp(48000, 1600), atFrame(48000), kOrigin); // 3 s after the origin
    EXPECT_EQ(sink->framesWritten(), 49600);
    sink->appendPCM(ramp(48800, 1600), atFrame(48800), kOrigin); // overlaps the end by 800 frames
    EXPECT_EQ(sink->framesWritten(), 50400);
    sink->appendPCM(ramp(0, 1600), atFrame(1000), kOrigin); // wholly in the past
    EXPECT_EQ(sink->framesWritten(), 50400);
    EXPECT_EQ(readings.size(), 3u);
    try {
        sink->appendPCM(ramp(0, 10), MediaTime::make(50400 + 900 * 16000 + 1, 16000), kOrigin);
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::timelineDiscontinuity);
    }
    sink->appendPCM(ramp(50400, 100), MediaTime::invalid(), kOrigin); // no time: appended directly
    sink->padWithSilence(50000);
    EXPECT_EQ(sink->framesWritten(), 50500);
    sink->padWithSilence(50600);
    EXPECT_EQ(sink->finish(), 50600);

    const auto samples = samplesIn(mic);
    ASSERT_EQ(samples.size(), 50600u);
    for (std::size_t i = 0; i < 48000; ++i) ASSERT_EQ(samples[i], 0) << i;
    for (std::size_t i = 48000; i < 50500; ++i) ASSERT_EQ(samples[i], static_cast<std::int16_t>(i % 30000)) << i;
    for (std::size_t i = 50500; i < 50600; ++i) ASSERT_EQ(samples[i], 0) << i;
}

TEST_F(WaveFileSinkTest, PreparedAudioIsPlacedByFrameAndMustBeInTheTargetFormat) {
    auto sink = makeSink();
    sink->appendPreparedPCM(ramp(100, 50), 100);
    EXPECT_EQ(sink->framesWritten(), 150);
    auto stereo = *PCMBuffer::make(*AudioFormat::make(16000, 2, AudioSampleType::int16, true), 10);
    stereo.setFrameLength(10);
    try {
        sink->appendPreparedPCM(stereo, 0);
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::cannotCreateConverter);
    }
}

TEST_F(WaveFileSinkTest, ConvertsAStreamWithoutSeamsBetweenBuffers) {
    // 48 kHz stereo float, 440 Hz, in 10 ms buffers: the resampler's history must carry across buffers.
    const auto source = *AudioFormat::make(48000, 2, AudioSampleType::float32, true);
    auto sink = makeSink();
    std::int64_t frame = 0;
    for (int b = 0; b < 100; ++b) {
        auto buffer = *PCMBuffer::make(source, 480);
        buffer.setFrameLength(480);
        for (int i = 0; i < 480; ++i) {
            const float value = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(frame + i) / 48000));
            buffer.floatData()[2 * i] = value;
            buffer.floatData()[2 * i + 1] = value;
        }
        sink->appendPCM(buffer, MediaTime::make(frame, 48000), MediaTime::make(0, 48000));
        frame += 480;
    }
    // A resampler may hold a few frames back, never more than a buffer's worth.
    EXPECT_GE(sink->framesWritten(), 16000 - 160);
    EXPECT_LE(sink->framesWritten(), 16000);
    sink->finish();
    const auto samples = samplesIn(mic);
    // A 440 Hz tone at half scale moves at most 2π·440/16000·0.5·32768 ≈ 2831 per sample; a seam would jump.
    int largestStep = 0;
    int peak = 0;
    for (std::size_t i = 200; i + 1 < samples.size(); ++i) {
        largestStep = std::max(largestStep, std::abs(samples[i + 1] - samples[i]));
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    EXPECT_LT(largestStep, 3000);
    EXPECT_GT(peak, 14000);
}

TEST_F(WaveFileSinkTest, DiscreteChannelsTakeTheFirstChannelAlone) {
    const auto source = *AudioFormat::make(16000, 4, AudioSampleType::int16, true, kChannelLayoutTagDiscreteInOrder | 4);
    auto sink = makeSink();
    auto buffer = *PCMBuffer::make(source, 1000);
    buffer.setFrameLength(1000);
    for (int i = 0; i < 1000; ++i) {
        buffer.int16Data()[4 * i] = static_cast<std::int16_t>(i);
        for (int c = 1; c < 4; ++c) buffer.int16Data()[4 * i + c] = 20000;
    }
    sink->appendPCM(buffer, atFrame(0), kOrigin);
    sink->finish();
    const auto samples = samplesIn(mic);
    ASSERT_EQ(samples.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(samples[static_cast<std::size_t>(i)], i);
}

TEST_F(WaveFileSinkTest, SampleBuffersAreCopiedOrDroppedByTheirDescription) {
    std::vector<std::string> lines;
    setAudioLogHandler([&](std::string_view category, std::string_view message) {
        lines.push_back(std::string(category) + ": " + std::string(message));
    });
    auto sink = makeSink();
    AudioSampleBuffer good;
    AudioStreamDescription pcm16;
    pcm16.sampleRate = 16000;
    pcm16.formatFlags = AudioStreamDescription::flagIsSignedInteger | AudioStreamDescription::flagIsPacked;
    pcm16.bytesPerFrame = 2;
    pcm16.bytesPerPacket = 2;
    pcm16.channelsPerFrame = 1;
    pcm16.bitsPerChannel = 16;
    good.formatDescription = AudioFormatDescription{AudioFormatDescription::MediaType::audio, pcm16, std::nullopt};
    good.sampleCount = 100;
    good.presentationTime = MediaTime::make(16000, 16000);
    good.planes = {std::vector<std::uint8_t>(200, 1)};
    sink->append(good, kOrigin);
    EXPECT_EQ(sink->framesWritten(), 16100);

    auto packed24 = good;
    packed24.formatDescription->stream->bitsPerChannel = 24;
    packed24.formatDescription->stream->bytesPerFrame = 3;
    auto notPCM = good;
    notPCM.formatDescription->stream->formatID = 0x61616320; // 'aac '
    auto notReady = good;
    notReady.dataReady = false;
    for (int i = 0; i < 10; ++i) {
        sink->append(packed24, kOrigin);
        sink->append(notPCM, kOrigin);
        sink->append(notReady, kOrigin);
    }
    EXPECT_EQ(sink->framesWritten(), 16100);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "wave-file-sink: Dropped an audio buffer with an unsupported format: formatID=1819304813, "
                        "formatFlags=12, sampleRate=16000.000000, channels=1, bits=24, bytesPerFrame=3");

    auto shortData = good;
    shortData.planes = {std::vector<std::uint8_t>(10, 0)};
    EXPECT_THROW(sink->append(shortData, kOrigin), CaptureError);
}

TEST_F(WaveFileSinkTest, EmptySinksAreDiscardedNotFinished) {
    auto sink = makeSink();
    try {
        sink->finish();
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::noRecoverableChunks);
    }
    EXPECT_TRUE(fs::is_directory(chunks));
    sink->discardIfEmpty();
    EXPECT_FALSE(fs::exists(chunks));

    auto written = std::make_unique<WaveFileSink>(meeting / "system.wav", 16000, 5, nullptr, AudioLevelChannel::system);
    written->appendPCM(ramp(0, 10), atFrame(0), kOrigin);
    written->discardIfEmpty();
    EXPECT_TRUE(fs::exists(meeting / ".system.chunks" / "000000.wav"));
}

} // namespace
} // namespace lumivane
