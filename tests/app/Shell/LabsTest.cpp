#include "app/Labs/Labs.h"
#include "app/Labs/MacFeatureMenuItems.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

TEST(Labs, VisibleTabsLeaveLabsOutUntilItIsVisible) {
    EXPECT_EQ(SettingsTabs::visible(false),
              (std::vector<SettingsTab>{SettingsTab::general, SettingsTab::transcription, SettingsTab::writing,
                                        SettingsTab::profile, SettingsTab::branding}));
    const auto withLabs = SettingsTabs::visible(true);
    ASSERT_EQ(withLabs.size(), 6u);
    EXPECT_EQ(withLabs.back(), SettingsTab::labs);
}

TEST(Labs, SevenQuickClicksFlipAndEachLineLastsFourSeconds) {
    LabsUnlockGesture gesture(true);
    Duration now = 100s;
    bool unlocked = false;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(gesture.click(now, unlocked), std::nullopt);
        now += 1500ms;
    }
    EXPECT_EQ(gesture.click(now, unlocked), true);
    unlocked = true;
    EXPECT_EQ(gesture.line(now), "Labs is on. It is in Settings.");
    EXPECT_EQ(gesture.line(now + 3999ms), "Labs is on. It is in Settings.");
    EXPECT_EQ(gesture.line(now + 4s), std::nullopt);

    for (int i = 0; i < 6; ++i) {
        now += 1s;
        gesture.click(now, unlocked);
    }
    now += 1s;
    EXPECT_EQ(gesture.click(now, unlocked), false);
    EXPECT_EQ(gesture.line(now), "Labs is off.");
}

TEST(Labs, APauseRestartsTheCount) {
    LabsUnlockGesture gesture(true);
    Duration now = 10s;
    for (int i = 0; i < 5; ++i) {
        gesture.click(now, false);
        now += 1s;
    }
    now += 2s; // more than 1.5 s since the last click
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(gesture.click(now, false), std::nullopt);
        now += 1s;
    }
    EXPECT_EQ(gesture.click(now, false), true);
}

TEST(Labs, OtherBuildsIgnoreTheGesture) {
    LabsUnlockGesture gesture(false);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(gesture.click(Duration(i), false), std::nullopt);
    EXPECT_EQ(gesture.line(Duration(7)), std::nullopt);
}

TEST(MacFeatureActions, OnlyVoiceStartDoesSomething) {
    std::vector<std::string> calls;
    MacFeatureActions::Voice voice;
    bool mayRun = true;
    voice.mayRun = [&] { return mayRun; };
    voice.startHandsFree = [&] { calls.push_back("handsFree"); };
    voice.noticeNotReady = [&] { calls.push_back("notReady"); };
    auto log = [&](const std::string& line, const std::string& category) { calls.push_back(category + ": " + line); };

    MacFeatureActions::perform({"map.jump", "Jump", FeatureMenuPlace::edit, std::nullopt, "map"}, voice, log);
    MacFeatureActions::perform({"voice.start", "Start", FeatureMenuPlace::edit, std::nullopt, "voice"}, voice, log);
    mayRun = false;
    MacFeatureActions::perform({"voice.start", "Start", FeatureMenuPlace::edit, std::nullopt, "voice"}, voice, log);
    EXPECT_EQ(calls, (std::vector<std::string>{"labs: No action for the feature command map.jump", "handsFree",
                                               "notReady"}));
}

TEST(MacFeatureMenuItems, ShortcutsMapTheMacModifiers) {
    EXPECT_EQ(shortcutText({"d", true, false, false, false}), "Ctrl+D");
    EXPECT_EQ(shortcutText({"d", true, true, true, false}), "Ctrl+Alt+Shift+D");
    EXPECT_EQ(shortcutText({"d", false, false, false, true}), "Meta+D");
    EXPECT_EQ(shortcutText({"5", false, false, false, false}), "5");
}

} // namespace
} // namespace lumivane
