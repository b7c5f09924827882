#include "core/Transcription/AppleSpeechTranscriber.h"

#include "core/Processing/ProcessingDiagnostics.h"
#include "core/Transcription/AppleSpeechTranscriberError.h"
#include "support/TestEnvironment.h"

#include "core/concurrency/SystemClock.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

// A recogniser whose languages, model state and results the test sets.
class ScriptedEngine final : public SpeechRecognitionEngine {
public:
    bool available = true;
    std::vector<icu::Locale> supported = {icu::Locale("en_US")};
    AssetStatus status = AssetStatus::installed;
    bool offersInstallation = false;
    int installations = 0;
    std::vector<Result> results;
    std::exception_ptr analysisError;
    std::vector<std::vector<std::string>> contexts;

    bool isAvailable() override { return available; }
    std::vector<icu::Locale> supportedLocales() override { return supported; }
    std::vector<icu::Locale> installedLocales() override { return {}; }
    AssetStatus assetStatus(const icu::Locale&) override { return status; }
    std::optional<Installation> installationRequest(const icu::Locale&) override {
        if (!offersInstallation) return std::nullopt;
        return Installation([this](std::stop_token) {
            ++installations;
            status = AssetStatus::installed;
        });
    }
    std::string downloadHost() const override { return "models.example"; }
    bool setContext(const std::vector<std::string>& strings) override {
        contexts.push_back(strings);
        return false;
    }
    void analyze(const std::filesystem::path&, const icu::Locale&, const std::function<void(const Result&)>& onResult,
                 std::stop_token) override {
        for (const auto& result : results) onResult(result);
        if (analysisError) std::rethrow_exception(analysisError);
    }
};

class AppleSpeechTranscriberTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessingDiagnostics::setSink([this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        });
    }
    void TearDown() override { ProcessingDiagnostics::setSink(nullptr); }
    AppleSpeechTranscriber transcriber(std::vector<std::string> context = {}) {
        return AppleSpeechTranscriber(icu::Locale("en_US"), std::move(context), engine,
                                      std::make_shared<SpeechLocaleReservations>(
                                          std::make_shared<SystemSpeechLocaleInventory>(), 30));
    }
    bool logged(const std::string& prefix) {
        std::lock_guard lock(mutex);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }

    testing::TestEnvironment environment;
    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST_F(AppleSpeechTranscriberTest, ResultsBecomeSortedLinesAndEmptyOnesAreDropped) {
    engine->results = {{"second", 2.0, 3.0}, {"   ", 0.5, 0.6}, {"first", 1.0, 1.5}, {"also second", 2.0, 2.5}};
    const auto result = transcriber().transcribe("mic.wav", AudioChannel::microphone, RunContext(SystemClock::shared()));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].text, "first");
    EXPECT_EQ(result[1].text, "second"); // equal starts keep their delivery order
    EXPECT_EQ(result[2].text, "also second");
    EXPECT_EQ(result[0].speaker, "Me");
    EXPECT_TRUE(logged("transcription analysis start"));
    EXPECT_TRUE(logged("transcription analysis end elapsed="));
    EXPECT_TRUE(logged("transcription locale end elapsed="));
    EXPECT_FALSE(logged("transcription installation-request"));
}

TEST_F(AppleSpeechTranscriberTest, AnUnsupportedLanguageFailsBeforeAnyAnalysis) {
    engine->supported = {icu::Locale("fr_FR")};
    try {
        transcriber().transcribe("mic.wav", AudioChannel::microphone, RunContext(SystemClock::shared()));
        FAIL();
    } catch (const AppleSpeechTranscriberError& error) {
        EXPECT_EQ(error.errorCase(), AppleSpeechTranscriberError::Case::localeUnsupported);
    }
    EXPECT_FALSE(logged("transcription analysis start"));
}

TEST_F(AppleSpeechTranscriberTest, AModelThatIsNotInstalledAndNotOfferedIsUnavailable) {
    engine->status = SpeechRecognitionEngine::AssetStatus::supported;
    EXPECT_THROW(transcriber().transcribe("mic.wav", AudioChannel::system, RunContext(SystemClock::shared())), AppleSpeechTranscriberError);
    EXPECT_TRUE(logged("transcription installed-status end elapsed="));
}

TEST_F(AppleSpeechTranscriberTest, AnOfferedInstallationRunsOnceAndTheCallGoesOn) {
    engine->status = SpeechRecognitionEngine::AssetStatus::supported;
    engine->offersInstallation = true;
    engine->results = {{"hello", 0, 1}};
    const auto result = transcriber().transcribe("mic.wav", AudioChannel::system, RunContext(SystemClock::shared()));
    EXPECT_EQ(engine->installations, 1);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].speaker, "Them");
    EXPECT_TRUE(logged("transcription downloadAndInstall end elapsed="));
}

TEST_F(AppleSpeechTranscriberTest, AnAnalysisFailureReturnsNoLinesButStillWritesTheEndLine) {
    engine->results = {{"kept?", 0, 1}};
    engine->analysisError = std::make_exception_ptr(std::runtime_error("cannot open the audio file"));
    EXPECT_THROW(transcriber().transcribe("mic.wav", AudioChannel::system, RunContext(SystemClock::shared())), std::runtime_error);
    EXPECT_TRUE(logged("transcription analysis end elapsed="));
}

TEST_F(AppleSpeechTranscriberTest, ContextIsOfferedOnlyWhenThereIsSomeAndARefusalIsHarmless) {
    engine->results = {{"Lumivane", 0, 1}};
    transcriber().transcribe("mic.wav", AudioChannel::microphone, RunContext(SystemClock::shared()));
    EXPECT_TRUE(engine->contexts.empty());
    EXPECT_EQ(transcriber({"Lumivane"}).transcribe("mic.wav", AudioChannel::microphone, RunContext(SystemClock::shared())).size(), 1u);
    EXPECT_EQ(engine->contexts.size(), 1u);
}

TEST_F(AppleSpeechTranscriberTest, AStoppedCallEndsWithCancellation) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(transcriber().transcribe("mic.wav", AudioChannel::microphone, RunContext(SystemClock::shared(), stop.get_token())), CancellationError);
}

} // namespace
} // namespace lumivane
