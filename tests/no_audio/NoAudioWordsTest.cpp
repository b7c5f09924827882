#include "no_audio/NoAudioCopy.h"
#include "no_audio/NoAudioLineTracker.h"
#include "no_audio/NoAudioWatchSwitch.h"
#include "no_audio/NoAudioWords.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Action = NoAudioAction;
using Family = NoAudioFamily;
using Cause = NoAudioCause;

TEST(NoAudioCopy, LinesByCauseAndFamily) {
    struct Case {
        Cause cause;
        Family family;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {Cause::microphoneSilent, Family::desktop, "No sound from your microphone. Check that it is not muted."},
        {Cause::microphoneSilent, Family::phone, "No sound from the microphone. Check that no other app is using it."},
        {Cause::microphoneSilent, Family::watch, "No sound is coming in."},
        {Cause::microphoneSilent, Family::watchRemote, "No sound reaches your Ana's phone."},
        {Cause::microphoneFaint, Family::desktop, "Your microphone is very quiet. Check that the right one is chosen."},
        {Cause::microphoneFaint, Family::phone, "The microphone is very quiet. Move your phone closer."},
        {Cause::microphoneFaint, Family::watch, "It is very quiet. Move closer."},
        {Cause::microphoneFaint, Family::watchRemote, "It is very quiet at your Ana's phone."},
        {Cause::callAudioBlocked, Family::desktop, "Call audio is silent. Check that Lumivane may record call audio."},
        {Cause::callAudioBlocked, Family::phone, std::nullopt},
        {Cause::callAudioBlocked, Family::watch, std::nullopt},
        {Cause::callAudioBlocked, Family::watchRemote, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoAudioCopy::line(c.cause, c.family, "Ana's phone"), c.line)
            << rawValue(c.cause) << " " << rawValue(c.family);
    }
}

TEST(NoAudioCopy, PhoneNameIsInsertedOnceAndNotExpandedAgain) {
    EXPECT_EQ(NoAudioCopy::line(Cause::microphoneSilent, Family::watchRemote, "{phone} x"),
              "No sound reaches your {phone} x.");
}

TEST(NoAudioCopy, ActionsLabelsSymbolsAndSettings) {
    using Actions = std::vector<Action>;
    EXPECT_EQ(NoAudioCopy::actions(Cause::microphoneFaint, Family::desktop),
              (Actions{Action::switchMicrophone, Action::openSettings, Action::keepRecording}));
    EXPECT_EQ(NoAudioCopy::actions(Cause::callAudioBlocked, Family::desktop),
              (Actions{Action::openSettings, Action::keepRecording}));
    EXPECT_EQ(NoAudioCopy::actions(Cause::microphoneSilent, Family::phone),
              (Actions{Action::openSettings, Action::keepRecording}));
    EXPECT_EQ(NoAudioCopy::actions(Cause::callAudioBlocked, Family::phone), Actions{});
    for (const Cause cause : allNoAudioCauses) {
        EXPECT_EQ(NoAudioCopy::actions(cause, Family::watch), Actions{});
        EXPECT_EQ(NoAudioCopy::actions(cause, Family::watchRemote), Actions{});
    }

    EXPECT_EQ(NoAudioCopy::label(Action::openSettings, Cause::callAudioBlocked, Family::desktop), "Turn On");
    EXPECT_EQ(NoAudioCopy::label(Action::openSettings, Cause::microphoneSilent, Family::desktop), "Sound Settings");
    EXPECT_EQ(NoAudioCopy::label(Action::openSettings, Cause::microphoneSilent, Family::phone), "Open Settings");
    EXPECT_EQ(NoAudioCopy::label(Action::openSettings, Cause::callAudioBlocked, Family::watch), "Open Settings");
    EXPECT_EQ(NoAudioCopy::label(Action::switchMicrophone, Cause::callAudioBlocked, Family::phone), "Switch Microphone");
    EXPECT_EQ(NoAudioCopy::label(Action::keepRecording, Cause::microphoneFaint, Family::desktop), "Keep Recording");

    EXPECT_EQ(NoAudioCopy::systemImage(Cause::microphoneFaint), "mic.slash");
    EXPECT_EQ(NoAudioCopy::systemImage(Cause::callAudioBlocked), "speaker.slash");
    EXPECT_EQ(NoAudioCopy::macSettingsPath(Cause::microphoneSilent), "Settings > Sound > Input");
    EXPECT_EQ(NoAudioCopy::macSettingsPath(Cause::callAudioBlocked), "Settings > Sound > Output");
    EXPECT_EQ(rawValue(Family::watchRemote), "watch_remote");
    EXPECT_EQ(noAudioActionFromRaw("open_settings"), Action::openSettings);
}

TEST(NoAudioWords, StayEnglishWithTheGateClosed) {
    EXPECT_EQ(NoAudioWords::line(Cause::microphoneSilent, Family::watchRemote), "No sound reaches your phone.");
    EXPECT_EQ(NoAudioWords::line(Cause::callAudioBlocked, Family::phone), std::nullopt);
    EXPECT_EQ(NoAudioWords::label(Action::openSettings, Cause::callAudioBlocked, Family::desktop), "Turn On");
    EXPECT_EQ(NoAudioWords::macSettingsPath(Cause::microphoneFaint), "Settings > Sound > Input");
    // A catalogue bundle without a translation answers with the English key.
    const auto bundle = NoAudioLocalizationBundle::catalogues(std::nullopt);
    EXPECT_EQ(NoAudioWords::line(Cause::microphoneFaint, Family::desktop, bundle),
              "Your microphone is very quiet. Check that the right one is chosen.");
}

TEST(NoAudioLineTracker, AnnouncesNewLinesOnlyAndHonoursDismissal) {
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    NoAudioLineTracker tracker;
    EXPECT_TRUE(tracker.update(Cause::microphoneSilent, first));
    EXPECT_EQ(tracker.visible(), Cause::microphoneSilent);
    EXPECT_FALSE(tracker.update(Cause::microphoneSilent, first));
    tracker.dismiss();
    EXPECT_EQ(tracker.visible(), std::nullopt);
    EXPECT_FALSE(tracker.update(Cause::microphoneSilent, first));
    EXPECT_EQ(tracker.visible(), std::nullopt);
    // Another cause shows again.
    EXPECT_TRUE(tracker.update(Cause::microphoneFaint, first));
    EXPECT_EQ(tracker.visible(), Cause::microphoneFaint);
    // Gone and back.
    EXPECT_FALSE(tracker.update(std::nullopt, first));
    EXPECT_TRUE(tracker.update(Cause::microphoneFaint, first));
    // A new recording.
    tracker.dismiss();
    EXPECT_TRUE(tracker.update(Cause::microphoneFaint, second));
    EXPECT_EQ(tracker.visible(), Cause::microphoneFaint);
    tracker.reset();
    EXPECT_EQ(tracker, NoAudioLineTracker());
    tracker.dismiss();
    EXPECT_EQ(tracker, NoAudioLineTracker());
}

TEST(NoAudioWatchSwitch, IsOnForEveryone) {
    EXPECT_TRUE(NoAudioWatchSwitch::isOn(std::nullopt));
    EXPECT_TRUE(NoAudioWatchSwitch::isOn("beta"));
    EXPECT_TRUE(NoAudioWatchSwitch::current());
}

} // namespace
} // namespace lumivane
