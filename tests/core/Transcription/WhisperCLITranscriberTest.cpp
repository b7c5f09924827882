#include "core/Transcription/WhisperCLITranscriber.h"

#include "core/Processing/ProcessingDiagnostics.h"
#include "core/Transcription/WhisperCLIError.h"
#include "core/concurrency/Cancellation.h"
#include "core/concurrency/SystemClock.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <thread>

namespace lumivane {
namespace {

using namespace std::chrono_literals;
using testing::TestEnvironment;
using testing::readFile;
using testing::writeFile;

const std::filesystem::path fakeTool = std::filesystem::path(LUMIVANE_TRANSCRIPTION_FIXTURES) / "fake-whisper.py";

// 16 kHz mono 16-bit PCM; `loud(i)` decides per 10 ms frame whether it holds a tone or silence.
void writeWave(const std::filesystem::path& path, int frames, const std::function<bool(int)>& loud) {
    const int samplesPerFrame = 160;
    std::string data;
    for (int f = 0; f < frames; ++f) {
        for (int s = 0; s < samplesPerFrame; ++s) {
            const double value = loud(f) ? 0.5 * std::sin(2 * M_PI * 440 * (f * samplesPerFrame + s) / 16000.0) : 0.0;
            const auto sample = static_cast<int16_t>(value * 32767);
            data.push_back(static_cast<char>(sample & 0xFF));
            data.push_back(static_cast<char>((sample >> 8) & 0xFF));
        }
    }
    const auto u32 = [](uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)}; };
    const auto u16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    std::string file = "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
                       u32(16000) + u32(32000) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(data.size())) + data;
    writeFile(path, file);
}

// A gate tuned for short fixtures: 50 ms of tone is speech, pauses over 50 ms split regions.
SpeechActivityGate shortGate() {
    SpeechActivityGate gate;
    gate.minimumSpeechFrames = 2;
    gate.paddingFrames = 1;
    gate.bridgeFrames = 5;
    return gate;
}

struct Fixture {
    TestEnvironment env;
    std::filesystem::path control = env.root() / "control";
    std::filesystem::path model = env.root() / "model.bin";
    std::vector<std::string> lines;

    Fixture() {
        std::filesystem::create_directories(control);
        writeFile(model, "weights");
        env.setVariable("FAKE_WHISPER_DIR", control.string());
        ProcessingDiagnostics::setSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~Fixture() { ProcessingDiagnostics::setSink({}); }

    void setHelp(const std::string& help) { writeFile(control / "help.txt", help); }

    WhisperCLITranscriber engine(std::optional<std::string> hint = std::nullopt, double timeout = 60,
                                 std::filesystem::path tool = fakeTool) {
        return WhisperCLITranscriber(WhisperCLIConfiguration(tool, model, "en", timeout, std::move(hint), shortGate()));
    }

    std::vector<std::vector<std::string>> runs() const {
        std::vector<std::vector<std::string>> out;
        if (!std::filesystem::exists(control / "runs.log")) return out;
        std::ifstream log(control / "runs.log");
        for (std::string line; std::getline(log, line);) out.push_back(nlohmann::json::parse(line).get<std::vector<std::string>>());
        return out;
    }

    // Nothing of any run may remain in the private folder.
    bool privateFolderIsEmpty() const {
        const auto folder = env.runtimeDir() / "lumivane";
        return !std::filesystem::exists(folder) || std::filesystem::is_empty(folder);
    }
};

RunContext context() { return RunContext(SystemClock::shared()); }

int count(const std::vector<std::string>& args, const std::string& value) {
    return static_cast<int>(std::count(args.begin(), args.end(), value));
}

TEST(WhisperCLITranscriber, ValidatesBeforeStartingAnything) {
    Fixture f;
    const auto audio = f.env.root() / "mic.wav";
    writeWave(audio, 100, [](int) { return true; });
    try {
        f.engine(std::nullopt, 0, f.env.root() / "missing").transcribe(audio, AudioChannel::microphone, context());
        ADD_FAILURE();
    } catch (const WhisperCLIError& e) {
        EXPECT_STREQ(e.what(), "The whisper.cpp timeout must be positive and finite; received 0.0.");
    }
    const auto caseOf = [&](WhisperCLITranscriber engine, const std::filesystem::path& file) {
        try {
            engine.transcribe(file, AudioChannel::microphone, context());
        } catch (const WhisperCLIError& e) {
            return e.errorCase();
        }
        return WhisperCLIError::Case::processFailed;
    };
    EXPECT_EQ(caseOf(f.engine(std::nullopt, 60, f.env.root() / "missing"), audio), WhisperCLIError::Case::executableNotFound);
    EXPECT_EQ(caseOf(f.engine(std::nullopt, 60, f.model), audio), WhisperCLIError::Case::executableNotFound); // not executable
    std::filesystem::remove(f.model);
    EXPECT_EQ(caseOf(f.engine(), audio), WhisperCLIError::Case::modelNotFound);
    writeFile(f.model, "weights");
    EXPECT_EQ(caseOf(f.engine(), f.env.root() / "absent.wav"), WhisperCLIError::Case::audioNotFound);
    EXPECT_TRUE(f.runs().empty());
}

TEST(WhisperCLITranscriber, ASilentChannelStartsNoRun) {
    Fixture f;
    const auto audio = f.env.root() / "system.wav";
    writeWave(audio, 300, [](int) { return false; });
    EXPECT_TRUE(f.engine().transcribe(audio, AudioChannel::system, context()).empty());
    EXPECT_TRUE(f.runs().empty());
    EXPECT_EQ(f.lines, std::vector<std::string>{"whisper gate channel=system plan=silent"});
}

TEST(WhisperCLITranscriber, AnUnmeasurableFileGoesWholeWithTheToolsTimes) {
    Fixture f;
    const auto audio = f.env.root() / "strange.wav";
    writeFile(audio, "not a wave file");
    f.env.setVariable("FAKE_WHISPER_SEGMENTS", R"([["00:00:01,250","00:00:02,000"," Hello "]])");
    const auto segments = f.engine().transcribe(audio, AudioChannel::microphone, context());
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0], TranscriptSegment::make(1250, 2000, AudioChannel::microphone, std::nullopt, "Hello"));
    const auto runs = f.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(runs[0].begin(), runs[0].begin() + 5),
              (std::vector<std::string>{"-m", f.model.string(), "-l", "en", "-oj"}));
    EXPECT_EQ(runs[0][6], audio.string());
    EXPECT_TRUE(f.privateFolderIsEmpty());
}

TEST(WhisperCLITranscriber, RegionsGoInBatchesOfFortyEightAndLandOnTheChannelTimeline) {
    Fixture f;
    const auto audio = f.env.root() / "mic.wav";
    // 100 bursts of 50 ms tone, each followed by 200 ms of silence.
    writeWave(audio, 100 * 25, [](int frame) { return frame % 25 < 5; });
    const auto segments = f.engine().transcribe(audio, AudioChannel::microphone, context());
    const auto runs = f.runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(count(runs[0], "-f"), 48);
    EXPECT_EQ(count(runs[1], "-f"), 48);
    EXPECT_EQ(count(runs[2], "-f"), 4);
    EXPECT_EQ(std::filesystem::path(runs[0][6]).filename(), "00000.wav");
    EXPECT_EQ(count(runs[2], (std::filesystem::path(runs[0][6]).parent_path() / "00099.wav").string()), 1);
    // Every region is padded by one frame: it begins 10 ms before its tone and ends 10 ms after.
    ASSERT_EQ(segments.size(), 100u);
    EXPECT_EQ(segments[0].startMilliseconds, 0);
    EXPECT_EQ(segments[1].startMilliseconds, 240);
    EXPECT_EQ(segments[1].endMilliseconds, 310); // 500 ms from the tool, clamped to the region's end
    EXPECT_EQ(segments[99].text, "said 00099.wav");
    EXPECT_EQ(f.lines.back(), "whisper gate channel=microphone plan=regions count=100 speech=6s of 25s");
    EXPECT_TRUE(f.privateFolderIsEmpty());
}

TEST(WhisperCLITranscriber, ShiftingClampsToTheExcerptsEnd) {
    const WhisperCLITranscriber::Excerpt excerpt{"x.wav", 12000, 15000};
    const auto moved = [&](int64_t start, int64_t end) {
        const auto s = WhisperCLITranscriber::shifted(TranscriptSegment::make(start, end, AudioChannel::system, std::nullopt, " t "), excerpt);
        return std::pair{s.startMilliseconds, s.endMilliseconds};
    };
    EXPECT_EQ(moved(0, 3500), (std::pair<int64_t, int64_t>{12000, 15000}));
    EXPECT_EQ(moved(3400, 3600), (std::pair<int64_t, int64_t>{15000, 15000}));
    const auto open = WhisperCLITranscriber::shifted(TranscriptSegment::make(500, 100, AudioChannel::system, std::nullopt, "t"),
                                                     {"x.wav", 1000, std::nullopt});
    EXPECT_EQ(open.endMilliseconds, 1500);
}

TEST(WhisperCLITranscriber, DecodingOptionsFollowTheToolsHelpAndTheHint) {
    const std::set<std::string> all = {"--suppress-nst", "--no-speech-thold", "--entropy-thold", "--logprob-thold",
                                       "--max-context", "--carry-initial-prompt"};
    EXPECT_EQ(WhisperCLITranscriber::decodingArguments(all, std::nullopt),
              (std::vector<std::string>{"--suppress-nst", "--no-speech-thold", "0.5", "--entropy-thold", "2.6",
                                        "--logprob-thold", "-1.0", "--max-context", "0"}));
    EXPECT_EQ(WhisperCLITranscriber::decodingArguments({"--max-context", "--carry-initial-prompt"}, std::string("Quorumx Zephyrs")),
              (std::vector<std::string>{"--carry-initial-prompt", "--max-context", "5", "--prompt", "Quorumx Zephyrs"}));
    EXPECT_EQ(WhisperCLITranscriber::decodingArguments({"--max-context"}, std::string("Hint")),
              (std::vector<std::string>{"--prompt", "Hint"}));
    EXPECT_EQ(WhisperCLITranscriber::estimatedPromptTokens(""), 1);
    EXPECT_EQ(WhisperCLITranscriber::estimatedPromptTokens("a, b"), 3);
    EXPECT_EQ(WhisperCLITranscriber::estimatedPromptTokens(std::string(2000, 'x')), 223);
}

TEST(WhisperCLITranscriber, ABlankHintIsNoHintAndARealOneIsPassedAndEchoesAreRemoved) {
    Fixture f;
    f.setHelp("  --max-context N\n  --carry-initial-prompt\n");
    const auto audio = f.env.root() / "mic.wav";
    writeWave(audio, 100, [](int) { return true; });
    f.engine(std::string("  \n ")).transcribe(audio, AudioChannel::microphone, context());
    auto runs = f.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(count(runs[0], "--prompt"), 0);
    EXPECT_EQ(std::vector<std::string>(runs[0].end() - 2, runs[0].end()), (std::vector<std::string>{"--max-context", "0"}));

    f.env.setVariable("FAKE_WHISPER_SEGMENTS", R"([["00:00:00,000","00:00:00,400","Zephyr, Halcyon."],["00:00:00,400","00:00:00,900","We met Zephyr"]])");
    const auto segments = f.engine(std::string(" Terms: Zephyr, Halcyon ")).transcribe(audio, AudioChannel::microphone, context());
    runs = f.runs();
    EXPECT_EQ(std::vector<std::string>(runs[1].end() - 5, runs[1].end()),
              (std::vector<std::string>{"--carry-initial-prompt", "--max-context", "9", "--prompt", "Terms: Zephyr, Halcyon"}));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].text, "We met Zephyr");
}

TEST(WhisperCLITranscriber, AGpuAllocationFailureIsRetriedOnceWithoutTheGpu) {
    Fixture f;
    const auto audio = f.env.root() / "mic.wav";
    writeWave(audio, 100, [](int) { return true; });
    f.env.setVariable("FAKE_WHISPER_GPU_FAIL", "GGML_METAL_BUFFER_INIT: Failed to allocate buffer");
    EXPECT_EQ(f.engine().transcribe(audio, AudioChannel::microphone, context()).size(), 1u);
    auto runs = f.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1][5], "--no-gpu");
    EXPECT_EQ(count(runs[0], "--no-gpu"), 0);

    EXPECT_TRUE(WhisperCLITranscriber::shouldRetryWithoutGPU(
        "ggml_backend_cuda_buffer_type_alloc_buffer: allocating 1500 MiB on device 0: cudaMalloc failed: out of memory"));
    EXPECT_TRUE(WhisperCLITranscriber::shouldRetryWithoutGPU("ggml_vulkan: Device memory allocation of size 1 failed."));
    EXPECT_FALSE(WhisperCLITranscriber::shouldRetryWithoutGPU("failed to allocate buffer"));
    EXPECT_FALSE(WhisperCLITranscriber::shouldRetryWithoutGPU("error: failed to open model"));
}

TEST(WhisperCLITranscriber, FailuresReportStatusOutputAndMissingFiles) {
    Fixture f;
    const auto audio = f.env.root() / "mic.wav";
    writeWave(audio, 100, [](int) { return true; });
    f.env.setVariable("FAKE_WHISPER_STATUS", "1");
    try {
        f.engine().transcribe(audio, AudioChannel::microphone, context());
        ADD_FAILURE();
    } catch (const WhisperCLIError& e) {
        EXPECT_STREQ(e.what(), "whisper-cli exited with status 1.");
    }
    f.env.setVariable("FAKE_WHISPER_STDERR", "error: bad model");
    try {
        f.engine().transcribe(audio, AudioChannel::microphone, context());
        ADD_FAILURE();
    } catch (const WhisperCLIError& e) {
        EXPECT_STREQ(e.what(), "whisper-cli exited with status 1: error: bad model");
    }
    f.env.setVariable("FAKE_WHISPER_STATUS", std::nullopt);
    f.env.setVariable("FAKE_WHISPER_SKIP_OUTPUT", "1");
    try {
        f.engine().transcribe(audio, AudioChannel::microphone, context());
        ADD_FAILURE();
    } catch (const WhisperCLIError& e) {
        EXPECT_EQ(e.errorCase(), WhisperCLIError::Case::missingOutput);
        EXPECT_TRUE(std::string(e.what()).starts_with("whisper-cli completed without creating "));
        EXPECT_TRUE(std::string(e.what()).ends_with(".json."));
    }
    EXPECT_TRUE(f.privateFolderIsEmpty());
}

TEST(WhisperCLITranscriber, ATimeOutAndACancellationStopTheToolAndLeaveNothingBehind) {
    Fixture f;
    const auto audio = f.env.root() / "mic.wav";
    writeWave(audio, 100, [](int) { return true; });
    f.env.setVariable("FAKE_WHISPER_SLEEP", "60");
    try {
        f.engine(std::nullopt, 0.5).transcribe(audio, AudioChannel::microphone, context());
        ADD_FAILURE();
    } catch (const WhisperCLIError& e) {
        EXPECT_EQ(e.errorCase(), WhisperCLIError::Case::timedOut);
    }
    EXPECT_TRUE(f.privateFolderIsEmpty());

    std::stop_source stop;
    auto engine = f.engine();
    auto running = std::async(std::launch::async, [&] { return engine.transcribe(audio, AudioChannel::microphone, RunContext(SystemClock::shared(), stop.get_token())); });
    for (int i = 0; i < 1000 && f.runs().size() < 2; ++i) std::this_thread::sleep_for(10ms);
    stop.request_stop();
    ASSERT_EQ(running.wait_for(30s), std::future_status::ready);
    EXPECT_THROW(running.get(), CancellationError);
    EXPECT_TRUE(f.privateFolderIsEmpty());
}

} // namespace
} // namespace lumivane
