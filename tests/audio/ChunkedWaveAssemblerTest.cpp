#include "audio/CaptureError.h"
#include "audio/ChunkedWaveAssembler.h"
#include "audio/PCM16WaveChunk.h"

#include "WaveFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumivane {
namespace {

using namespace lumivane::testing;
namespace fs = std::filesystem;

const AudioFormat kFormat = *AudioFormat::pcm16Mono(16000);

std::string tornChunk() {
    // The data size claims more bytes than the file holds, as after a crash mid-write.
    return "RIFF" + u32(1000) + "WAVE" + subChunk("fmt ", fmtBody(1, 1, 16000, 16)) + "data" + u32(4000) +
           samplesOf(100);
}

struct AssemblyCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    bool skip;
    std::optional<std::int64_t> expectedFrames;
    std::optional<std::int64_t> frames;              // success
    std::optional<CaptureError::Case> error;         // or this error
    std::string errorPathName = "";                  // the last component of the path the error names
};

class ChunkedWaveAssemblerTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    fs::path meeting = environment.root() / "meeting";
    fs::path folder = meeting / ".mic.chunks";
    fs::path output = meeting / "mic.wav";

    void SetUp() override { fs::create_directories(folder); }

    std::vector<std::string> meetingEntries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(meeting)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ChunkedWaveAssemblerTest, AcceptsOnlyAnUnbrokenTimeline) {
    const std::string fmt = subChunk("fmt ", fmtBody(1, 1, 16000, 16));
    const AssemblyCase cases[] = {
        {"full checkpoints and a shorter tail", {{"000000.wav", pcmChunk(1000)}, {"000001.wav", pcmChunk(1000)}, {"000002.wav", pcmChunk(400)}}, false, std::nullopt, 2400},
        {"single chunk of any even length", {{"000000.wav", pcmChunk(7)}}, false, 7, 7},
        {"stray non-wav files are ignored", {{"000000.wav", pcmChunk(10)}, {"readme.txt", "x"}, {".DS_Store", "x"}}, false, std::nullopt, 10},
        {"upper-case extension counts", {{"000000.WAV", pcmChunk(10)}}, false, std::nullopt, std::nullopt, CaptureError::Case::noncontiguousRecoveryChunks},
        {"gap in the numbering", {{"000000.wav", pcmChunk(10)}, {"000002.wav", pcmChunk(10)}}, false, std::nullopt, std::nullopt, CaptureError::Case::noncontiguousRecoveryChunks, ".mic.chunks"},
        {"stray wav file", {{"000000.wav", pcmChunk(10)}, {"notes.wav", pcmChunk(10)}}, false, std::nullopt, std::nullopt, CaptureError::Case::noncontiguousRecoveryChunks},
        {"short middle chunk", {{"000000.wav", pcmChunk(1000)}, {"000001.wav", pcmChunk(500)}, {"000002.wav", pcmChunk(1000)}}, false, std::nullopt, std::nullopt, CaptureError::Case::inconsistentRecoveryChunkLength, "000001.wav"},
        {"long last chunk", {{"000000.wav", pcmChunk(1000)}, {"000001.wav", pcmChunk(1000)}, {"000002.wav", pcmChunk(1100)}}, false, std::nullopt, std::nullopt, CaptureError::Case::inconsistentRecoveryChunkLength, "000002.wav"},
        {"torn last chunk skipped", {{"000000.wav", pcmChunk(100)}, {"000001.wav", tornChunk()}}, true, std::nullopt, 100},
        {"torn last chunk without skipping", {{"000000.wav", pcmChunk(100)}, {"000001.wav", tornChunk()}}, false, std::nullopt, std::nullopt, CaptureError::Case::invalidRecoveryChunk, "000001.wav"},
        {"empty last chunk skipped", {{"000000.wav", pcmChunk(100)}, {"000001.wav", waveFile({fmt, subChunk("data", "")})}}, true, std::nullopt, 100},
        {"torn middle chunk is never skipped", {{"000000.wav", pcmChunk(100)}, {"000001.wav", tornChunk()}, {"000002.wav", pcmChunk(100)}}, true, std::nullopt, std::nullopt, CaptureError::Case::invalidRecoveryChunk, "000001.wav"},
        {"only chunk skipped leaves nothing", {{"000000.wav", tornChunk()}}, true, std::nullopt, std::nullopt, CaptureError::Case::noRecoverableChunks},
        {"extra sub-chunks around the data", {{"000000.wav", waveFile({fmt, subChunk("LIST", "abc"), subChunk("data", samplesOf(50)), subChunk("junk", "zz")})}}, false, std::nullopt, 50},
        {"extensible format tag", {{"000000.wav", waveFile({subChunk("fmt ", fmtBody(0xFFFE, 1, 16000, 16)), subChunk("data", samplesOf(5))})}}, false, std::nullopt, 5},
        {"48 kHz", {{"000000.wav", waveFile({subChunk("fmt ", fmtBody(1, 1, 48000, 16)), subChunk("data", samplesOf(50))})}}, false, std::nullopt, std::nullopt, CaptureError::Case::invalidRecoveryChunk},
        {"stereo", {{"000000.wav", waveFile({subChunk("fmt ", fmtBody(1, 2, 16000, 16)), subChunk("data", samplesOf(50))})}}, false, std::nullopt, std::nullopt, CaptureError::Case::invalidRecoveryChunk},
        {"8-bit", {{"000000.wav", waveFile({subChunk("fmt ", fmtBody(1, 1, 16000, 8)), subChunk("data", samplesOf(50))})}}, false, std::nullopt, std::nullopt, CaptureError::Case::invalidRecoveryChunk},
        {"odd data length", {{"000000.wav", waveFile({fmt, subChunk("data", samplesOf(50) + "x")})}}, false, std::nullopt, std::nullopt, CaptureError::Case::invalidRecoveryChunk},
        {"no fmt chunk", {{"000000.wav", waveFile({subChunk("data", samplesOf(50))})}}, false, std::nullopt, std::nullopt, CaptureError::Case::invalidRecoveryChunk},
        {"expected frames one off", {{"000000.wav", pcmChunk(10)}}, false, 11, std::nullopt, CaptureError::Case::assembledAudioVerificationFailed, "mic.wav"},
        {"empty folder", {}, false, std::nullopt, std::nullopt, CaptureError::Case::noRecoverableChunks, ".mic.chunks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(meeting);
        fs::create_directories(folder);
        for (const auto& [name, bytes] : c.files) writeBytes(folder / name, bytes);
        if (c.frames) {
            EXPECT_EQ(ChunkedWaveAssembler::assemble(folder, output, kFormat, c.expectedFrames, c.skip), *c.frames);
            EXPECT_EQ(PCM16WaveChunk(output).frames(), *c.frames);
            EXPECT_EQ(meetingEntries(), (std::vector<std::string>{".mic.chunks", "mic.wav"}));
        } else {
            try {
                ChunkedWaveAssembler::assemble(folder, output, kFormat, c.expectedFrames, c.skip);
                ADD_FAILURE() << "assembly succeeded";
            } catch (const CaptureError& error) {
                EXPECT_EQ(error.kind(), *c.error) << error.what();
                if (!c.errorPathName.empty()) {
                    EXPECT_EQ(error.path().filename(), c.errorPathName);
                }
            }
            // Nothing but the untouched chunk folder remains: no output, no temporary file.
            EXPECT_EQ(meetingEntries(), std::vector<std::string>{".mic.chunks"});
        }
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
        EXPECT_EQ(files, c.files.size());
    }
}

TEST_F(ChunkedWaveAssemblerTest, WritesTheCanonicalHeaderAndTheSamplesInOrder) {
    writeBytes(folder / "000000.wav", pcmChunk(1000, 0));
    writeBytes(folder / "000001.wav", waveFile({subChunk("fmt ", fmtBody(1, 1, 16000, 16)), subChunk("LIST", "info"),
                                                subChunk("data", samplesOf(600, 1000))}));
    ASSERT_EQ(ChunkedWaveAssembler::assemble(folder, output, kFormat, 1600, false), 1600);
    const std::string bytes = readBytes(output);
    ASSERT_EQ(bytes.size(), 44u + 3200u);
    const std::string expectedHeader = "RIFF" + u32(3236) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(16000) +
                                       u32(32000) + u16(2) + u16(16) + "data" + u32(3200);
    EXPECT_EQ(bytes.substr(0, 44), expectedHeader);
    EXPECT_EQ(bytes.substr(44), samplesOf(1600, 0));
    EXPECT_EQ(permissionsOf(output), 0600u);
}

TEST_F(ChunkedWaveAssemblerTest, CanonicalHeaderOfThreeChunks) {
    const auto header = PCM16WaveChunk::canonicalHeader(384000, 16000);
    const std::string bytes(header.begin(), header.end());
    EXPECT_EQ(bytes.substr(4, 4), u32(384036));
    EXPECT_EQ(bytes.substr(28, 4), u32(32000));
    EXPECT_EQ(bytes.substr(40, 4), u32(384000));
}

TEST_F(ChunkedWaveAssemblerTest, NeverReplacesAnExistingOutput) {
    writeBytes(folder / "000000.wav", pcmChunk(10));
    writeBytes(output, "keep me");
    try {
        ChunkedWaveAssembler::assemble(folder, output, kFormat, std::nullopt, false);
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::finalAudioAlreadyExists);
    }
    EXPECT_EQ(readBytes(output), "keep me");
}

TEST_F(ChunkedWaveAssemblerTest, RefusesLinksAndFilesWhereFoldersBelong) {
    writeBytes(environment.root() / "elsewhere" / "000000.wav", pcmChunk(10));
    fs::create_symlink(environment.root() / "elsewhere" / "000000.wav", folder / "000000.wav");
    try {
        ChunkedWaveAssembler::assemble(folder, output, kFormat, std::nullopt, true);
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::symbolicLinkCaptureArtifact);
        EXPECT_EQ(error.path().filename(), "000000.wav");
    }
    const fs::path linkedFolder = meeting / ".system.chunks";
    fs::create_directory_symlink(environment.root() / "elsewhere", linkedFolder);
    try {
        ChunkedWaveAssembler::assemble(linkedFolder, meeting / "system.wav", kFormat, std::nullopt, true);
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::symbolicLinkCaptureArtifact);
    }
    writeBytes(meeting / ".x.chunks", "a file");
    try {
        ChunkedWaveAssembler::assemble(meeting / ".x.chunks", meeting / "x.wav", kFormat, std::nullopt, true);
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::invalidRecoveryArtifact);
    }
    EXPECT_THROW(ChunkedWaveAssembler::assemble(meeting / ".missing.chunks", meeting / "m.wav", kFormat, std::nullopt,
                                                true),
                 std::exception);
    EXPECT_FALSE(fs::exists(meeting / "m.wav"));
}

} // namespace
} // namespace lumivane
