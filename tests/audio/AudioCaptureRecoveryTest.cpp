#include "audio/AudioCaptureRecovery.h"
#include "audio/AudioFileInspector.h"
#include "audio/CaptureError.h"
#include "audio/PCM16WaveChunk.h"
#include "audio/WaveFileSink.h"

#include "WaveFixtures.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

namespace lumivane {
namespace {

using namespace lumivane::testing;
namespace fs = std::filesystem;

std::string canonicalWave(std::int64_t frames, int seed = 0) {
    const auto header = PCM16WaveChunk::canonicalHeader(static_cast<std::uint32_t>(frames * 2), 16000);
    return std::string(header.begin(), header.end()) + samplesOf(frames, seed);
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::int64_t framesIn(const fs::path& file) { return PCM16WaveChunk(file).frames(); }

template <typename Call>
CaptureError::Case captureErrorOf(Call call) {
    try {
        call();
    } catch (const CaptureError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no CaptureError";
    return CaptureError::Case::alreadyRecording;
}

class AudioCaptureRecoveryTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    fs::path meeting = environment.root() / "meeting";
    fs::path mic = meeting / "mic.wav";
    fs::path system = meeting / "system.wav";
    fs::path micChunks = meeting / ".mic.chunks";
    fs::path systemChunks = meeting / ".system.chunks";

    void SetUp() override { fs::create_directories(meeting); }

    void writeChunks(const fs::path& folder, const std::vector<std::int64_t>& frames, int seed = 0) {
        std::int64_t position = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            writeBytes(folder / WaveFileSink::chunkFileName(static_cast<std::int64_t>(i)), pcmChunk(frames[i], seed + static_cast<int>(position)));
            position += frames[i];
        }
    }
};

TEST_F(AudioCaptureRecoveryTest, FindsRecoverableChunksByExtensionOnly) {
    EXPECT_FALSE(AudioCaptureRecovery::hasRecoverableChunks(mic));
    writeBytes(micChunks / "notes.txt", "x");
    EXPECT_FALSE(AudioCaptureRecovery::hasRecoverableChunks(mic));
    writeBytes(micChunks / "000000.WAV", "x");
    EXPECT_TRUE(AudioCaptureRecovery::hasRecoverableChunks(mic));
}

TEST_F(AudioCaptureRecoveryTest, AssemblesAMissingChannelInPlaceAndKeepsTheChunks) {
    writeChunks(micChunks, {1000, 1000, 300});
    const auto result = AudioCaptureRecovery::recover(mic);
    EXPECT_EQ(result.outputURL, mic);
    EXPECT_EQ(result.recoveredFrames, 2300);
    EXPECT_EQ(result.preservedChunkDirectory, micChunks);
    EXPECT_FALSE(result.preservedCorruptOriginal);
    EXPECT_EQ(framesIn(mic), 2300);
    EXPECT_EQ(entriesOf(micChunks).size(), 3u);
    EXPECT_EQ(entriesOf(meeting), (std::vector<std::string>{".mic.chunks", "mic.wav"}));
}

TEST_F(AudioCaptureRecoveryTest, TheLongerAudioWinsAndTheLoserIsMovedAsideNotDeleted) {
    writeBytes(mic, canonicalWave(800, 5));
    writeChunks(micChunks, {1000, 600});
    const auto longer = AudioCaptureRecovery::recover(mic);
    EXPECT_EQ(longer.recoveredFrames, 1600);
    ASSERT_TRUE(longer.preservedCorruptOriginal);
    const auto aside = longer.preservedCorruptOriginal->filename().string();
    EXPECT_EQ(aside.rfind("mic.corrupt-", 0), 0u);
    EXPECT_EQ(aside.size(), std::string("mic.corrupt-.wav").size() + 36);
    EXPECT_EQ(readBytes(*longer.preservedCorruptOriginal), canonicalWave(800, 5));
    EXPECT_EQ(framesIn(mic), 1600);

    // Again: the existing file is as long as the chunks, so it stays and nothing new is left behind.
    const auto before = entriesOf(meeting);
    const auto again = AudioCaptureRecovery::recover(mic);
    EXPECT_EQ(again.recoveredFrames, 1600);
    EXPECT_FALSE(again.preservedCorruptOriginal);
    EXPECT_EQ(entriesOf(meeting), before);
}

TEST_F(AudioCaptureRecoveryTest, ADamagedChannelFileIsReplacedWithoutError) {
    writeBytes(mic, "garbage that no decoder opens");
    writeChunks(micChunks, {500});
    const auto result = AudioCaptureRecovery::recover(mic);
    EXPECT_EQ(result.recoveredFrames, 500);
    ASSERT_TRUE(result.preservedCorruptOriginal);
    EXPECT_EQ(readBytes(*result.preservedCorruptOriginal), "garbage that no decoder opens");
}

TEST_F(AudioCaptureRecoveryTest, AnExistingFileWithoutChunksIsOnlyChecked) {
    writeBytes(mic, canonicalWave(321));
    EXPECT_EQ(AudioCaptureRecovery::recover(mic).recoveredFrames, 321);
    writeBytes(system, canonicalWave(0));
    try {
        AudioCaptureRecovery::recover(system);
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::noRecoverableChunks);
        EXPECT_EQ(error.path(), systemChunks);
    }
}

TEST_F(AudioCaptureRecoveryTest, RefusesLinksDirectoriesAndStrangeNamesBeforeTouchingAnything) {
    writeChunks(micChunks, {100});
    fs::create_symlink(micChunks, meeting / ".other.chunks");
    EXPECT_EQ(captureErrorOf([&] { AudioCaptureRecovery::recover(meeting / "other.wav"); }),
              CaptureError::Case::symbolicLinkCaptureArtifact);
    fs::create_symlink(meeting / "elsewhere.wav", meeting / "linked.wav");
    EXPECT_EQ(captureErrorOf([&] { AudioCaptureRecovery::recover(meeting / "linked.wav"); }),
              CaptureError::Case::symbolicLinkCaptureArtifact);
    writeBytes(meeting / ".file.chunks", "not a folder");
    EXPECT_EQ(captureErrorOf([&] { AudioCaptureRecovery::recover(meeting / "file.wav"); }),
              CaptureError::Case::invalidRecoveryArtifact);
    fs::create_directory(meeting / "folder.wav");
    EXPECT_EQ(captureErrorOf([&] { AudioCaptureRecovery::recover(meeting / "folder.wav"); }),
              CaptureError::Case::invalidRecoveryArtifact);

    EXPECT_EQ(captureErrorOf([&] { AudioCaptureRecovery::recoverDualChannel(meeting / "Mic.wav", system); }),
              CaptureError::Case::invalidRecoveryArtifact);
    EXPECT_EQ(captureErrorOf([&] { AudioCaptureRecovery::recoverDualChannel(mic, meeting / "sys.wav"); }),
              CaptureError::Case::invalidRecoveryArtifact);
    fs::create_directories(environment.root() / "other");
    EXPECT_EQ(captureErrorOf([&] { AudioCaptureRecovery::recoverDualChannel(mic, environment.root() / "other" / "system.wav"); }),
              CaptureError::Case::captureChannelsInDifferentDirectories);
    EXPECT_FALSE(fs::exists(mic));
}

TEST_F(AudioCaptureRecoveryTest, DualChannelRecoveryRebuildsEachChannelAndStopsAtTheFirstFailure) {
    writeChunks(micChunks, {1000, 200});
    writeChunks(systemChunks, {1000, 500, 1000}); // a short middle chunk: cannot be joined
    EXPECT_EQ(captureErrorOf([&] { AudioCaptureRecovery::recoverDualChannel(mic, system); }),
              CaptureError::Case::inconsistentRecoveryChunkLength);
    EXPECT_EQ(framesIn(mic), 1200); // the microphone was already rebuilt
    EXPECT_FALSE(fs::exists(system));
}

TEST_F(AudioCaptureRecoveryTest, MicrophoneOnlyRecoveryWritesMatchingSilence) {
    writeChunks(micChunks, {1000, 234});
    writeBytes(system, canonicalWave(50, 9));
    const auto result = AudioCaptureRecovery::recoverMicrophoneOnly(mic, system);
    EXPECT_EQ(result.microphone.recoveredFrames, 1234);
    EXPECT_EQ(result.system.recoveredFrames, 1234);
    ASSERT_TRUE(result.system.preservedCorruptOriginal);
    EXPECT_EQ(readBytes(*result.system.preservedCorruptOriginal), canonicalWave(50, 9));
    const std::string bytes = readBytes(system);
    EXPECT_EQ(bytes.substr(44), std::string(2468, '\0'));
    EXPECT_EQ(permissionsOf(system), 0600u);
    for (const auto& name : entriesOf(meeting)) EXPECT_EQ(name.find(".system-recovery-"), std::string::npos) << name;
    for (const auto& name : entriesOf(meeting)) EXPECT_EQ(name.find("..system-recovery-"), std::string::npos) << name;
}

// A recording process writing both channels through real sinks, reporting after every buffer how far
// both channels got; it runs until it is killed.
LUMIVANE_TEST_CHILD(twoChannelRecorder) {
    const fs::path folder = args.at(0);
    WaveFileSink microphone(folder / "mic.wav", 16000, 5, nullptr, AudioLevelChannel::microphone);
    WaveFileSink systemAudio(folder / "system.wav", 16000, 5, nullptr, AudioLevelChannel::system);
    const auto format = *AudioFormat::pcm16Mono(16000);
    for (std::int64_t frame = 0; frame < 16000 * 600; frame += 1600) {
        auto buffer = *PCMBuffer::make(format, 1600);
        buffer.setFrameLength(1600);
        for (int i = 0; i < 1600; ++i) buffer.int16Data()[i] = static_cast<std::int16_t>((frame + i) % 30000);
        microphone.appendPCM(buffer, MediaTime::make(frame, 16000), MediaTime::make(0, 16000));
        for (int i = 0; i < 1600; ++i) buffer.int16Data()[i] = static_cast<std::int16_t>((frame + i + 7) % 30000);
        systemAudio.appendPCM(buffer, MediaTime::make(frame, 16000), MediaTime::make(0, 16000));
        std::printf("%lld\n", static_cast<long long>(frame + 1600));
        std::fflush(stdout);
        if (frame > 200000) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 1;
}

TEST_F(AudioCaptureRecoveryTest, AKilledRecorderLosesNothingThatWasWritten) {
    auto recorder = ChildProcess::spawnSelf("twoChannelRecorder", {meeting.string()});
    std::int64_t reported = 0;
    // Well into the third chunk (80 000 frames each), so a chunk is open when the kill lands.
    while (reported < 2 * 80000 + 50000) {
        const auto line = recorder.readLine(std::chrono::seconds(30));
        ASSERT_TRUE(line) << recorder.standardError();
        reported = std::stoll(*line);
    }
    recorder.kill(SIGKILL);
    const auto status = recorder.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status);
    ASSERT_FALSE(status->exited);
    while (auto line = recorder.readLine(std::chrono::milliseconds(0))) reported = std::stoll(*line);
    ASSERT_FALSE(fs::exists(mic));

    const auto result = AudioCaptureRecovery::recoverDualChannel(mic, system);
    for (const auto& [channel, seed] : {std::pair{result.microphone, 0}, std::pair{result.system, 7}}) {
        SCOPED_TRACE(channel.outputURL.filename().string());
        // Every buffer the recorder finished is there, and at most the one being written beyond it.
        EXPECT_GE(channel.recoveredFrames, reported);
        EXPECT_LE(channel.recoveredFrames, reported + 1600);
        EXPECT_TRUE(fs::is_directory(channel.preservedChunkDirectory));
        const std::string bytes = readBytes(channel.outputURL);
        ASSERT_EQ(bytes.size(), 44 + 2 * static_cast<std::size_t>(channel.recoveredFrames));
        for (std::int64_t i = 0; i < channel.recoveredFrames; ++i) {
            std::int16_t sample;
            std::memcpy(&sample, bytes.data() + 44 + 2 * i, 2);
            ASSERT_EQ(sample, static_cast<std::int16_t>((i + seed) % 30000)) << "frame " << i;
        }
        EXPECT_EQ(permissionsOf(channel.outputURL), 0600u);
    }
    EXPECT_NO_THROW(AudioFileInspector::validateDualChannel(mic, system, 0.25));

    // Running recovery again changes nothing: the rebuilt files are as long as their chunks.
    const auto again = AudioCaptureRecovery::recoverDualChannel(mic, system);
    EXPECT_EQ(again.microphone.recoveredFrames, result.microphone.recoveredFrames);
    EXPECT_FALSE(again.microphone.preservedCorruptOriginal);
    EXPECT_EQ(entriesOf(meeting), (std::vector<std::string>{".mic.chunks", ".system.chunks", "mic.wav", "system.wav"}));
}

} // namespace
} // namespace lumivane
