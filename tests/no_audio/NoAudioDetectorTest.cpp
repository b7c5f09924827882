#include "no_audio/NoAudioDetector.h"

#include "no_audio/NoAudioRule.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace lumivane {
namespace {

using Out = std::vector<NoAudioOutput>;
constexpr double silence = -120.0;
constexpr double quiet = -90.0;  // above nothing, still faint
constexpr double speech = -30.0; // sound

// Runs `count` equal frames and returns every output in order.
Out run(NoAudioDetector& detector, int count, std::optional<double> microphone,
        std::optional<double> callAudio) {
    Out all;
    for (int i = 0; i < count; ++i) {
        const Out outputs = detector.frame(microphone, callAudio);
        all.insert(all.end(), outputs.begin(), outputs.end());
    }
    return all;
}

TEST(NoAudioRule, BoundsAreInclusiveExclusiveInclusive) {
    EXPECT_TRUE(NoAudioRule::isNothing(std::nullopt));
    EXPECT_TRUE(NoAudioRule::isNothing(-110.0));
    EXPECT_FALSE(NoAudioRule::isNothing(-109.9));
    EXPECT_TRUE(NoAudioRule::isFaint(std::nullopt));
    EXPECT_TRUE(NoAudioRule::isFaint(-80.1));
    EXPECT_FALSE(NoAudioRule::isFaint(-80.0));
    EXPECT_FALSE(NoAudioRule::isSound(std::nullopt));
    EXPECT_TRUE(NoAudioRule::isSound(-55.0));
    EXPECT_FALSE(NoAudioRule::isSound(-55.1));
    EXPECT_EQ(NoAudioRule::clamp(-200.0), -120.0);
    EXPECT_EQ(NoAudioRule::clamp(-50.0), -50.0);
    EXPECT_EQ(NoAudioRule::clamp(std::numeric_limits<double>::infinity()), -120.0);
    EXPECT_EQ(NoAudioRule::clamp(std::nan("")), -120.0);
}

TEST(NoAudioVocabulary, WireTextIsExactAndCaseSensitive) {
    EXPECT_EQ(noAudioCauseFromWire("call_audio_blocked"), NoAudioCause::callAudioBlocked);
    EXPECT_EQ(noAudioCauseFromWire("microphone_faint"), NoAudioCause::microphoneFaint);
    EXPECT_EQ(noAudioCauseFromWire("Call_Audio_Blocked"), std::nullopt);
    EXPECT_EQ(noAudioCauseFromWire(std::nullopt), std::nullopt);
    EXPECT_EQ(noAudioCauseFromWire("call_audio_blocked "), std::nullopt);
    EXPECT_EQ(rawValue(NoAudioSource::callAudio), "call_audio");
    EXPECT_EQ(rawValue(NoAudioClearReason::soundArrived), "sound_arrived");
    EXPECT_EQ(source(NoAudioCause::microphoneFaint), NoAudioSource::microphone);
    EXPECT_EQ(source(NoAudioCause::callAudioBlocked), NoAudioSource::callAudio);
}

TEST(NoAudioDetector, MissingMicrophoneReadingsAreSilentAtExactlyFiveSeconds) {
    NoAudioDetector detector(NoAudioMode::room);
    EXPECT_EQ(run(detector, 49, std::nullopt, std::nullopt), Out{});
    EXPECT_EQ(run(detector, 1, std::nullopt, std::nullopt),
              Out{NoAudioOutput::show(NoAudioCause::microphoneSilent, 5000)});
    EXPECT_TRUE(detector.spent());
    EXPECT_EQ(detector.showing(), NoAudioCause::microphoneSilent);
}

TEST(NoAudioDetector, OneAudibleFrameStopsSilentButFaintComesAtTwentySeconds) {
    NoAudioDetector detector(NoAudioMode::room);
    run(detector, 10, silence, std::nullopt);
    run(detector, 1, quiet, std::nullopt);
    EXPECT_EQ(run(detector, 188, silence, std::nullopt), Out{});
    EXPECT_EQ(detector.nowMs(), 19900);
    EXPECT_EQ(run(detector, 1, std::nullopt, std::nullopt),
              Out{NoAudioOutput::show(NoAudioCause::microphoneFaint, 20000)});
    EXPECT_EQ(run(detector, 300, silence, std::nullopt), Out{});
}

TEST(NoAudioDetector, FaintIsHeldBackOnceCallAudioHadThreeSoundFrames) {
    for (const int soundFrames : {2, 3}) {
        NoAudioDetector detector(NoAudioMode::call);
        Out outputs = run(detector, soundFrames, quiet, speech);
        const Out rest = run(detector, 200 - soundFrames, quiet, silence);
        outputs.insert(outputs.end(), rest.begin(), rest.end());
        if (soundFrames == 2) {
            EXPECT_EQ(outputs, Out{NoAudioOutput::show(NoAudioCause::microphoneFaint, 20000)});
        } else {
            EXPECT_EQ(outputs, Out{});
        }
    }
}

TEST(NoAudioDetector, FaintNeverComesLateWhenSilentWasShowingAtItsBoundary) {
    NoAudioDetector detector(NoAudioMode::room);
    EXPECT_EQ(run(detector, 50, silence, std::nullopt).size(), 1u);
    // Microphone heard faintly: the silent notice goes, the detector stays spent.
    EXPECT_EQ(run(detector, 1, quiet, std::nullopt),
              Out{NoAudioOutput::clear(NoAudioClearReason::soundArrived, 5100)});
    EXPECT_EQ(run(detector, 400, silence, std::nullopt), Out{});
}

TEST(NoAudioDetector, BlockedCallAudioShowsAtFiveSecondsAndIsCancelledBySound) {
    NoAudioDetector detector(NoAudioMode::call);
    run(detector, 10, speech, silence);
    EXPECT_EQ(detector.handle(NoAudioEvent::callAudioBlocked), Out{});
    EXPECT_EQ(detector.blockedAtMs(), 1000);
    EXPECT_EQ(run(detector, 39, speech, silence), Out{});
    EXPECT_EQ(run(detector, 1, speech, silence),
              Out{NoAudioOutput::show(NoAudioCause::callAudioBlocked, 5000)});
    // Call audio arrives: the notice goes.
    EXPECT_EQ(run(detector, 1, speech, -100.0),
              Out{NoAudioOutput::clear(NoAudioClearReason::soundArrived, 5100)});

    NoAudioDetector heard(NoAudioMode::call);
    run(heard, 10, speech, silence);
    heard.handle(NoAudioEvent::callAudioBlocked);
    run(heard, 1, speech, -100.0);
    EXPECT_EQ(run(heard, 300, speech, silence), Out{});
}

TEST(NoAudioDetector, BlockedEventAfterFiveSecondsShowsAtOnce) {
    NoAudioDetector detector(NoAudioMode::call);
    run(detector, 60, speech, silence);
    EXPECT_EQ(detector.handle(NoAudioEvent::callAudioBlocked),
              Out{NoAudioOutput::show(NoAudioCause::callAudioBlocked, 6000)});
}

TEST(NoAudioDetector, MicrophoneSilenceWinsOverBlockedAndSpendsTheDetector) {
    NoAudioDetector detector(NoAudioMode::call);
    detector.handle(NoAudioEvent::callAudioBlocked);
    EXPECT_EQ(run(detector, 50, silence, silence),
              Out{NoAudioOutput::show(NoAudioCause::microphoneSilent, 5000)});
    EXPECT_EQ(detector.handle(NoAudioEvent::keepRecording),
              Out{NoAudioOutput::clear(NoAudioClearReason::dismissed, 5000)});
    EXPECT_TRUE(detector.spent());
    EXPECT_EQ(run(detector, 300, silence, silence), Out{});
    EXPECT_EQ(detector.handle(NoAudioEvent::keepRecording), Out{});
    EXPECT_TRUE(detector.spent());
}

TEST(NoAudioDetector, RoomModeIgnoresBlockedUntilCallAudioStarts) {
    NoAudioDetector detector(NoAudioMode::room);
    EXPECT_FALSE(detector.hasCallAudio());
    EXPECT_EQ(detector.handle(NoAudioEvent::callAudioBlocked), Out{});
    EXPECT_EQ(detector.blockedAtMs(), std::nullopt);
    EXPECT_EQ(run(detector, 100, speech, silence), Out{});

    EXPECT_EQ(detector.handle(NoAudioEvent::callAudioStarted), Out{});
    EXPECT_TRUE(detector.hasCallAudio());
    EXPECT_EQ(detector.callAudio()->openedAtMs, 10000);
    detector.handle(NoAudioEvent::callAudioBlocked);
    EXPECT_EQ(run(detector, 50, speech, silence),
              Out{NoAudioOutput::show(NoAudioCause::callAudioBlocked, 15000)});
}

TEST(NoAudioDetector, ReArmedDetectorMayShowAnotherCauseRightAfterAClear) {
    NoAudioDetector detector(NoAudioMode::call);
    run(detector, 10, speech, silence);
    detector.handle(NoAudioEvent::callAudioBlocked);
    EXPECT_EQ(run(detector, 40, speech, silence).size(), 1u);
    // A new microphone re-arms without taking the call-audio notice down.
    EXPECT_EQ(detector.handle(NoAudioEvent::microphoneChanged), Out{});
    EXPECT_FALSE(detector.spent());
    EXPECT_EQ(detector.showing(), NoAudioCause::callAudioBlocked);
    EXPECT_EQ(run(detector, 49, silence, silence), Out{});
    EXPECT_EQ(run(detector, 1, silence, -100.0),
              (Out{NoAudioOutput::clear(NoAudioClearReason::soundArrived, 10000),
                   NoAudioOutput::show(NoAudioCause::microphoneSilent, 10000)}));
}

TEST(NoAudioDetector, SourceChangesClearOnlyTheirOwnNotice) {
    NoAudioDetector detector(NoAudioMode::call);
    run(detector, 50, silence, speech);
    ASSERT_EQ(detector.showing(), NoAudioCause::microphoneSilent);
    EXPECT_EQ(detector.handle(NoAudioEvent::callAudioStarted), Out{});
    EXPECT_EQ(detector.showing(), NoAudioCause::microphoneSilent);
    EXPECT_EQ(detector.handle(NoAudioEvent::microphoneChanged),
              Out{NoAudioOutput::clear(NoAudioClearReason::sourceChanged, 5000)});
    EXPECT_EQ(detector.microphone()->openedAtMs, 5000);
    EXPECT_EQ(run(detector, 50, silence, speech),
              Out{NoAudioOutput::show(NoAudioCause::microphoneSilent, 10000)});
}

TEST(NoAudioDetector, AfterASoundClearNothingMoreUntilReArmed) {
    NoAudioDetector detector(NoAudioMode::room);
    run(detector, 200, quiet, std::nullopt);
    ASSERT_EQ(detector.showing(), NoAudioCause::microphoneFaint);
    EXPECT_EQ(run(detector, 1, -56.0, std::nullopt), Out{}); // still below sound
    EXPECT_EQ(run(detector, 1, -55.0, std::nullopt),
              Out{NoAudioOutput::clear(NoAudioClearReason::soundArrived, 20200)});
    EXPECT_EQ(run(detector, 500, std::nullopt, std::nullopt), Out{});
    detector.handle(NoAudioEvent::microphoneChanged);
    EXPECT_EQ(run(detector, 50, std::nullopt, std::nullopt),
              Out{NoAudioOutput::show(NoAudioCause::microphoneSilent, 75200)});
}

} // namespace
} // namespace lumivane
