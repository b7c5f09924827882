#include "platform/speech/SystemSpeechRecognitionEngine.h"

#include "core/Transcription/AppleSpeechTranscriber.h"
#include "core/Transcription/AppleSpeechTranscriberError.h"
#include "support/ChildProcess.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include "core/concurrency/SystemClock.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

// A small vocabulary the recogniser hears reliably in synthetic speech.
const char* const digitsGrammar =
    "#JSGF V1.0; grammar digits; public <digits> = ( one | two | three | four | five | six | seven | eight | nine )+ ;";

void run(const std::vector<std::string>& argv) {
    auto child = testing::ChildProcess::spawn(argv);
    child.closeStdin();
    const auto status = child.wait(60s);
    ASSERT_TRUE(status && status->succeeded()) << argv.front() << ": " << child.standardError();
}

class SystemSpeechRecognitionEngineTest : public ::testing::Test {
protected:
    // "one two three", 1.5 s of silence, "four five six": two utterances.
    std::filesystem::path twoUtterances() {
        const auto first = environment.root() / "first.wav";
        const auto second = environment.root() / "second.wav";
        const auto pause = environment.root() / "pause.wav";
        const auto joined = environment.root() / "joined.wav";
        testing::writeSpokenWave(first, "one two three");
        testing::writeSpokenWave(second, "four five six");
        run({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", pause.string(), "trim", "0", "1.5"});
        run({"sox", first.string(), pause.string(), second.string(), joined.string()});
        return joined;
    }

    testing::TestEnvironment environment;
    std::shared_ptr<SystemSpeechRecognitionEngine> engine = std::make_shared<SystemSpeechRecognitionEngine>(
        SystemSpeechRecognitionEngine::Options{"/usr/share/pocketsphinx/model", std::string(digitsGrammar)});
};

TEST_F(SystemSpeechRecognitionEngineTest, OffersTheInstalledEnglishModelOnly) {
    EXPECT_TRUE(engine->isAvailable());
    const auto installed = engine->installedLocales();
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_STREQ(installed[0].getName(), "en_US");
    EXPECT_EQ(engine->assetStatus(icu::Locale("en_US")), SpeechRecognitionEngine::AssetStatus::installed);
    EXPECT_EQ(engine->assetStatus(icu::Locale("de_DE")), SpeechRecognitionEngine::AssetStatus::unsupported);
    EXPECT_FALSE(engine->installationRequest(icu::Locale("de_DE")).has_value());
}

TEST_F(SystemSpeechRecognitionEngineTest, EachUtteranceIsOneResultAtItsPlaceInTheFile) {
    std::vector<SpeechRecognitionEngine::Result> results;
    engine->analyze(twoUtterances(), icu::Locale("en_US"),
                    [&](const SpeechRecognitionEngine::Result& result) { results.push_back(result); }, {});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].text, "one two three");
    EXPECT_EQ(results[1].text, "four five six");
    EXPECT_LT(results[0].end, results[1].start);
    EXPECT_GT(results[1].start, 1.5); // after the first words and the pause
}

TEST_F(SystemSpeechRecognitionEngineTest, AFileThatIsNotAudioFails) {
    const auto bogus = environment.root() / "notes.wav";
    testing::writeFile(bogus, "not audio at all");
    EXPECT_THROW(engine->analyze(bogus, icu::Locale("en_US"), [](const SpeechRecognitionEngine::Result&) {}, {}),
                 std::runtime_error);
}

TEST_F(SystemSpeechRecognitionEngineTest, TheTranscriberTurnsACallChannelIntoThemLines) {
    auto reservations = std::make_shared<SpeechLocaleReservations>(std::make_shared<SystemSpeechLocaleInventory>(), 30);
    AppleSpeechTranscriber transcriber(icu::Locale("en_US"), {}, engine, reservations);
    const auto lines = transcriber.transcribe(twoUtterances(), AudioChannel::system, RunContext(SystemClock::shared()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "one two three");
    EXPECT_EQ(lines[0].speaker, "Them");
    EXPECT_EQ(lines[0].channel, AudioChannel::system);
    EXPECT_EQ(lines[1].text, "four five six");
    EXPECT_LE(lines[0].startMilliseconds, lines[0].endMilliseconds);
    EXPECT_LT(lines[0].endMilliseconds, lines[1].startMilliseconds);
}

TEST_F(SystemSpeechRecognitionEngineTest, ALanguageWithoutAModelIsUnsupportedBeforeAnyAnalysis) {
    AppleSpeechTranscriber transcriber(icu::Locale("de_DE"), {}, engine);
    try {
        transcriber.transcribe(environment.root() / "missing.wav", AudioChannel::microphone, RunContext(SystemClock::shared()));
        FAIL();
    } catch (const AppleSpeechTranscriberError& error) {
        EXPECT_EQ(error.errorCase(), AppleSpeechTranscriberError::Case::localeUnsupported);
        EXPECT_EQ(error.localeIdentifier(), "de_DE");
    }
}

} // namespace
} // namespace lumivane
