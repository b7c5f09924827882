#include "no_audio/NoAudioWords.h"

#include "no_audio/NoAudioCopy.h"
#include "no_audio/NoAudioLineTracker.h"
#include "no_audio/NoAudioWatchSwitch.h"
#include "support/TestEnvironment.h"

#include <clocale>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>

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
        {Cause::microphoneSilent, Family::desktop,
         "No sound from your microphone. Check that it is not muted."},
        {Cause::microphoneSilent, Family::phone,
         "No sound from the microphone. Check that no other app is using it."},
        {Cause::microphoneSilent, Family::watch, "No sound is coming in."},
        {Cause::microphoneSilent, Family::watchRemote, "No sound reaches your Ana's phone."},
        {Cause::microphoneFaint, Family::desktop,
         "Your microphone is very quiet. Check that the right one is chosen."},
        {Cause::microphoneFaint, Family::phone, "The microphone is very quiet. Move your phone closer."},
        {Cause::microphoneFaint, Family::watch, "It is very quiet. Move closer."},
        {Cause::microphoneFaint, Family::watchRemote, "It is very quiet at your Ana's phone."},
        {Cause::callAudioBlocked, Family::desktop,
         "Call audio is silent. Check that Lumivane may record call audio."},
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
    EXPECT_EQ(NoAudioCopy::label(Action::openSettings, Cause::microphoneSilent, Family::desktop),
              "Sound Settings");
    EXPECT_EQ(NoAudioCopy::label(Action::openSettings, Cause::microphoneSilent, Family::phone),
              "Open Settings");
    EXPECT_EQ(NoAudioCopy::label(Action::openSettings, Cause::callAudioBlocked, Family::watch),
              "Open Settings");
    EXPECT_EQ(NoAudioCopy::label(Action::switchMicrophone, Cause::callAudioBlocked, Family::phone),
              "Switch Microphone");
    EXPECT_EQ(NoAudioCopy::label(Action::keepRecording, Cause::microphoneFaint, Family::desktop),
              "Keep Recording");

    EXPECT_EQ(NoAudioCopy::systemImage(Cause::microphoneFaint), "mic.slash");
    EXPECT_EQ(NoAudioCopy::systemImage(Cause::callAudioBlocked), "speaker.slash");
    EXPECT_EQ(NoAudioCopy::macSettingsPath(Cause::microphoneSilent), "Settings > Sound > Input");
    EXPECT_EQ(NoAudioCopy::macSettingsPath(Cause::callAudioBlocked), "Settings > Sound > Output");
    EXPECT_EQ(rawValue(Family::watchRemote), "watch_remote");
    EXPECT_EQ(noAudioActionFromRaw("open_settings"), Action::openSettings);
}

// A gettext catalogue (.mo) holding `messages`, written as the binary format lays it out.
std::string catalogue(const std::map<std::string, std::string>& messages) {
    std::string out;
    const auto put = [&out](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(value >> (8 * i)));
    };
    const auto count = static_cast<std::uint32_t>(messages.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * count;
    std::uint32_t position = translations + 8 * count;
    put(0x950412de);
    put(0);
    put(count);
    put(originals);
    put(translations);
    put(0);
    put(0);
    std::string strings;
    for (const auto& [key, value] : messages) {
        put(static_cast<std::uint32_t>(key.size()));
        put(position);
        position += static_cast<std::uint32_t>(key.size() + 1);
        strings += key + '\0';
    }
    for (const auto& [key, value] : messages) {
        put(static_cast<std::uint32_t>(value.size()));
        put(position);
        position += static_cast<std::uint32_t>(value.size() + 1);
        strings += value + '\0';
    }
    return out + strings;
}

class NoAudioWordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::map<std::string, std::string> german{
            {"Keep Recording", "Weiter aufnehmen"},
            {"No sound reaches your phone.", "Kein Ton erreicht dein Telefon."}};
        for (const char* domain : {"lumivane-no_audio", "no-audio-test"}) {
            testing::writeFile(environment.root() / "locale" / "de" / "LC_MESSAGES" /
                                   (std::string(domain) + ".mo"),
                               catalogue(german));
        }
        environment.setVariable("LANGUAGE", "de");
        saved = std::setlocale(LC_MESSAGES, nullptr);
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    }
    void TearDown() override { std::setlocale(LC_MESSAGES, saved.c_str()); }

    testing::TestEnvironment environment;
    std::string saved;
};

TEST_F(NoAudioWordsTest, StayEnglishWithTheGateClosed) {
    NoAudioLocalizationBundle::catalogues("lumivane-no_audio", environment.root() / "locale");
    EXPECT_EQ(NoAudioWords::line(Cause::microphoneSilent, Family::watchRemote),
              "No sound reaches your phone.");
    EXPECT_EQ(NoAudioWords::line(Cause::callAudioBlocked, Family::phone), std::nullopt);
    EXPECT_EQ(NoAudioWords::label(Action::keepRecording, Cause::microphoneSilent, Family::desktop),
              "Keep Recording");
    EXPECT_EQ(NoAudioWords::label(Action::openSettings, Cause::callAudioBlocked, Family::desktop), "Turn On");
    EXPECT_EQ(NoAudioWords::macSettingsPath(Cause::microphoneFaint), "Settings > Sound > Input");
}

TEST_F(NoAudioWordsTest, FollowTheLocaleFromAGivenCatalogue) {
    const auto bundle = NoAudioLocalizationBundle::catalogues("no-audio-test", environment.root() / "locale");
    EXPECT_EQ(NoAudioWords::label(Action::keepRecording, Cause::microphoneSilent, Family::desktop, bundle),
              "Weiter aufnehmen");
    EXPECT_EQ(NoAudioWords::line(Cause::microphoneSilent, Family::watchRemote, bundle),
              "Kein Ton erreicht dein Telefon.");
    // A text missing from the catalogue is shown in English.
    EXPECT_EQ(NoAudioWords::label(Action::openSettings, Cause::callAudioBlocked, Family::desktop, bundle),
              "Turn On");
    EXPECT_EQ(NoAudioWords::line(Cause::callAudioBlocked, Family::watch, bundle), std::nullopt);
    EXPECT_EQ(NoAudioWords::label(Action::keepRecording, Cause::microphoneSilent, Family::desktop,
                                  NoAudioLocalizationBundle()),
              "Keep Recording");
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
