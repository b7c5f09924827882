#include "core/Gemma/Gemma.h"
#include "core/Gemma/GemmaNoteProvider.h"
#include "core/Gemma/LvLlmEngine.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/concurrency/SystemClock.h"

#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumivane::testing {
namespace {

// The real library, loaded from the build's lib/lumivane folder as the application loads it, on a
// tiny random-weight model. Skipped when llama.cpp is not built here.
class LvLlmEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
#ifdef LV_LLM_MAKE_MODEL
        folder_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("lv-gemma-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*folder_);
        auto child = ChildProcess::spawn({LV_LLM_MAKE_MODEL, LV_LLM_VOCAB, (*folder_ / "tiny.gguf").string(), "7"});
        const auto status = child.wait(std::chrono::seconds(60));
        ASSERT_TRUE(status && status->succeeded()) << child.standardError();
#endif
    }
    static void TearDownTestSuite()
    {
        if (folder_ != nullptr) {
            std::error_code ignored;
            std::filesystem::remove_all(*folder_, ignored);
            delete folder_;
            folder_ = nullptr;
        }
    }
    void SetUp() override
    {
#ifndef LV_LLM_MAKE_MODEL
        GTEST_SKIP() << "llama.cpp is not built here";
#else
        ASSERT_TRUE(LvLlmEngine::isBuiltIn()) << "liblv_llm.so not found in " << LvLlmLibrary::bundledFolder();
#endif
    }
    static std::filesystem::path model() { return *folder_ / "tiny.gguf"; }
    static std::shared_ptr<LvLlmEngine> open(std::int64_t context)
    {
        LvLlmEngine::OpenSettings settings;
        settings.contextTokens = context;
        settings.batchTokens = 512;
        settings.gpuLayers = 0;
        settings.threads = 2;
        return LvLlmEngine::open(model(), settings);
    }
    static std::vector<std::int32_t> manyTokens(LvLlmEngine& engine, std::size_t count)
    {
        std::string text;
        std::vector<std::int32_t> tokens;
        for (int round = 0; tokens.size() < count; ++round) {
            text += "the team agreed to ship the budget review on Friday " + std::to_string(round) + " ";
            if (round % 200 == 199) tokens = engine.tokenize(text, true, false);
        }
        tokens.resize(count);
        return tokens;
    }

    TestEnvironment environment;
    static std::filesystem::path* folder_;
};

std::filesystem::path* LvLlmEngineTest::folder_ = nullptr;

TEST_F(LvLlmEngineTest, PrimesLongPromptsInStepsAndReusesWhatItHolds)
{
    auto engine = open(12288);
    EXPECT_EQ(engine->window(), 12288);
    const auto tokens = manyTokens(*engine, 10000);
    GemmaCancel cancel;
    EXPECT_EQ(engine->prime(tokens, cancel), 0);
    EXPECT_EQ(engine->cached(), 10000);
    EXPECT_EQ(engine->prime(tokens, cancel), 9999);
    EXPECT_EQ(engine->prime({}, cancel), 0);
}

TEST_F(LvLlmEngineTest, APromptOfTheWholeWindowFitsAndOneMoreTokenDoesNot)
{
    auto engine = open(256);
    auto tokens = manyTokens(*engine, 257);
    GemmaCancel cancel;
    try {
        engine->prime(tokens, cancel);
        FAIL() << "a prompt longer than the window primed";
    } catch (const GemmaFailure& failure) {
        EXPECT_EQ(failure.kind(), GemmaFailureKind::window);
    }
    EXPECT_EQ(engine->cached(), 0);
    tokens.pop_back();
    EXPECT_EQ(engine->prime(tokens, cancel), 0);
}

TEST_F(LvLlmEngineTest, ACancelledRunStopsAndTheEngineStaysUsable)
{
    auto engine = open(1024);
    const auto tokens = manyTokens(*engine, 100);
    GemmaCancel cancelled;
    cancelled.cancel();
    EXPECT_THROW(engine->prime(tokens, cancelled), GemmaFailure);
    EXPECT_THROW(engine->next(cancelled), GemmaFailure);

    Gemma gemma(engine);
    GemmaCancel cancel;
    engine->setThreads(1000);
    engine->setThreads(-3);
    const auto written = gemma.write("Write a note.", 5, GemmaSampling::note(), cancel);
    EXPECT_LE(written.tokens, 5);
    EXPECT_GT(written.read.tokens, 0);
    const auto again = gemma.write("Write a note.", 0, GemmaSampling::greedy(), cancel);
    EXPECT_EQ(again.read.reused, again.read.tokens - 1);
}

TEST_F(LvLlmEngineTest, AModelThatCannotBeOpenedIsALoadFailure)
{
    const auto bogus = environment.home() / "not-a-model.gguf";
    std::ofstream(bogus) << "not a model";
    try {
        LvLlmEngine::open(bogus);
        FAIL() << "opened a bogus model";
    } catch (const GemmaFailure& failure) {
        EXPECT_EQ(failure.kind(), GemmaFailureKind::load);
    }
    EXPECT_EQ(LvLlmLibrary::load(bogus), nullptr);
    EXPECT_EQ(LvLlmLibrary::load(environment.home() / "missing.so"), nullptr);
    EXPECT_FALSE(LvLlmLibrary::location(environment.home()).has_value());
    EXPECT_TRUE(LvLlmEngine::engineVersion().value_or("").starts_with("llama.cpp-"));
}

TEST_F(LvLlmEngineTest, TheLocalWriterRunsOnTheLibraryAndHandsOverWhenNothingParses)
{
    // Random weights write nothing that cites the transcript, so the next writer is to be used.
    GemmaModelPin pin;
    pin.fileName = model().filename().string();
    pin.bytes = std::filesystem::file_size(model());
    auto downloads = std::make_shared<GemmaDownloads>(model().parent_path(), pin, nullptr,
                                                      [] { return std::uint64_t{0}; }, SystemClock::shared());
    auto slot = std::make_shared<GemmaModelSlot>(
        model(), pin, [](const std::filesystem::path&) -> std::shared_ptr<GemmaEngine> { return open(8192); },
        [] { return true; });
    auto provider = std::make_shared<GemmaNoteProvider>();
    provider->isOffered = [] { return true; };
    provider->downloads = downloads;
    provider->slot = slot;
    provider->length = [] { return GemmaNoteLength::shorter; };
    provider->footer = [] { return std::string("Footer"); };

    GemmaNoteRequest request;
    request.meeting.id = Uuid::random();
    request.meeting.title = "Launch review";
    request.transcript = TranscriptDocument(
        request.meeting.id,
        {TranscriptSegment::make(0, 4000, AudioChannel::microphone, std::nullopt, "We ship the launch on Friday.")});
    std::vector<std::string> lines;
    ProcessingDiagnostics::setSink([&](const std::string& line) { lines.push_back(line); });
    std::vector<std::pair<int, int>> progress;
    const auto note = OnDeviceGemma::attempt(
        provider, request, [&](int done, int total) { progress.emplace_back(done, total); },
        RunContext(SystemClock::shared()));
    ProcessingDiagnostics::setSink({});
    EXPECT_FALSE(note.has_value());
    EXPECT_EQ(lines, std::vector<std::string>{"Gemma writer at Stop: failed, kind: nothingWritten, using the next writer"});
    // One segment: asked once, then once again, then given up.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
    EXPECT_FALSE(slot->isLoaded());
}

} // namespace
} // namespace lumivane::testing
