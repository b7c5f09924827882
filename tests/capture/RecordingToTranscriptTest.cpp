#include "capture/MacOSCallAudioCapture.h"

#include "core/Transcription/AppleSpeechTranscriber.h"
#include "platform/audio/SystemAudioSystem.h"
#include "platform/speech/SystemSpeechRecognitionEngine.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include "core/concurrency/SystemClock.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>

#include <thread>

namespace lumivane {
namespace {

// Whether `text` holds at least two of its own side's words and more of them than of the other side's.
// The recogniser sometimes mistakes a digit for others (a "six" heard as "two two"), so a few stray words
// of the other side are slips of the ear; bleed from the other channel would bring its words in numbers.
bool heardMostly(const std::string& text, std::initializer_list<const char*> own, std::initializer_list<const char*> other) {
    std::istringstream words(text);
    int ownCount = 0;
    int otherCount = 0;
    for (std::string word; words >> word;) {
        for (const char* candidate : own) ownCount += word == candidate;
        for (const char* candidate : other) otherCount += word == candidate;
    }
    return ownCount >= 2 && ownCount > otherCount;
}

using namespace std::chrono_literals;

// The whole road on this computer: speech played into the microphone and the call, captured from a real
// sound server into two channel files, transcribed by the on-device recogniser into "Me" and "Them" lines.
TEST(RecordingToTranscript, ATwoChannelRecordingBecomesMeAndThemLines) {
    testing::TestEnvironment environment;
    testing::PulseServer server;
    auto audio = std::make_shared<SystemAudioSystem>();
    const auto meeting = environment.libraryRoot() / "meeting";
    std::filesystem::create_directories(meeting);
    const auto mine = environment.root() / "mine.wav";
    const auto theirs = environment.root() / "theirs.wav";
    // Each side says its words more than once, so that one misheard word cannot outweigh them.
    testing::writeSpokenWave(mine, "one two three one two", 48000, 1);
    testing::writeSpokenWave(theirs, "four five six four five", 48000, 2);

    MacOSCallAudioCapture capture(audio, nullptr);
    capture.start(meeting / "mic.wav", meeting / "system.wav", std::nullopt, nullptr, [](CaptureInterruption) {});
    std::this_thread::sleep_for(300ms);
    {
        auto me = server.startPlaying(mine, "micsink");
        ASSERT_TRUE(me.wait(20s).has_value());
    }
    std::this_thread::sleep_for(800ms); // a pause between the turns
    {
        auto them = server.startPlaying(theirs, "call");
        ASSERT_TRUE(them.wait(20s).has_value());
    }
    std::this_thread::sleep_for(500ms);
    const auto result = capture.stop();
    ASSERT_EQ(result.microphoneFrames, result.systemFrames);

    auto engine = std::make_shared<SystemSpeechRecognitionEngine>(SystemSpeechRecognitionEngine::Options{
        "/usr/share/pocketsphinx/model",
        std::string("#JSGF V1.0; grammar digits; public <digits> = ( one | two | three | four | five | six )+ ;")});
    AppleSpeechTranscriber transcriber(icu::Locale("en_US"), {}, engine);
    const auto me = transcriber.transcribe(result.microphoneAudio, AudioChannel::microphone, RunContext(SystemClock::shared()));
    const auto them = transcriber.transcribe(result.systemAudio, AudioChannel::system, RunContext(SystemClock::shared()));
    ASSERT_EQ(me.size(), 1u);
    ASSERT_EQ(them.size(), 1u);
    EXPECT_EQ(me[0].speaker, "Me");
    // Synthetic speech through the server's resampling is not heard perfectly; but each side hears
    // mostly its own words.
    EXPECT_TRUE(heardMostly(me[0].text, {"one", "two", "three"}, {"four", "five", "six"})) << me[0].text;
    EXPECT_EQ(them[0].speaker, "Them");
    EXPECT_TRUE(heardMostly(them[0].text, {"four", "five", "six"}, {"one", "two", "three"})) << them[0].text;
    // One timeline: my turn comes before theirs.
    EXPECT_LT(me[0].endMilliseconds, them[0].startMilliseconds);
}

} // namespace
} // namespace lumivane
