#include "audio/MicrophoneSelection.h"
#include "platform/defaults/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(MicrophoneSelectionTest, DisplayOrderDedupesAndSortsByNameThenUid) {
    const auto ordered = MicrophoneListing::displayOrder({{"2", "b"}, {"3", "A"}, {"1", "a"}, {"2", "later duplicate"}});
    EXPECT_EQ(ordered, (std::vector<MicrophoneDevice>{{"1", "a"}, {"3", "A"}, {"2", "b"}}));
    EXPECT_EQ(MicrophoneListing::displayOrder({{"x", "Zoom Mic"}, {"y", "Äpfel"}, {"z", "apfel"}}),
              (std::vector<MicrophoneDevice>{{"z", "apfel"}, {"y", "Äpfel"}, {"x", "Zoom Mic"}}));
}

TEST(MicrophoneSelectionTest, ResolvesByUidAlone) {
    const std::vector<MicrophoneDevice> both{{"Y", "Desk"}, {"X", "Headset"}};
    const auto chosen = MicrophoneResolver::resolve("X", both);
    EXPECT_EQ(chosen, (MicrophoneResolution{MicrophoneResolution::Chosen{{"X", "Headset"}}}));
    EXPECT_EQ(chosen.deviceUID(), "X");
    EXPECT_FALSE(chosen.usedFallback());
    const auto fellBack = MicrophoneResolver::resolve("X", {{"Y", "Headset"}});
    EXPECT_EQ(fellBack, (MicrophoneResolution{MicrophoneResolution::FellBack{"X"}}));
    EXPECT_FALSE(fellBack.deviceUID());
    EXPECT_TRUE(fellBack.usedFallback());
    EXPECT_EQ(MicrophoneResolver::resolve("", both), (MicrophoneResolution{MicrophoneResolution::SystemDefault{}}));
    EXPECT_EQ(MicrophoneResolver::resolve(std::nullopt, {}), (MicrophoneResolution{MicrophoneResolution::SystemDefault{}}));
}

TEST(MicrophoneSelectionTest, StoresTheChoiceUnderItsKeys) {
    InMemoryUserDefaults defaults;
    MicrophonePreferenceStore store(defaults);
    EXPECT_FALSE(store.preferredUID());
    store.choose("usb-1", "Desk Mic");
    EXPECT_EQ(defaults.string("capture.microphoneDeviceUID"), "usb-1");
    EXPECT_EQ(store.preferredName(), "Desk Mic");
    store.choose("usb-2", "");
    EXPECT_EQ(store.preferredUID(), "usb-2");
    EXPECT_FALSE(defaults.value("capture.microphoneDeviceName"));
    EXPECT_FALSE(store.preferredName());
    store.choose("", "Anything");
    EXPECT_FALSE(defaults.value("capture.microphoneDeviceUID"));
    EXPECT_FALSE(defaults.value("capture.microphoneDeviceName"));
    // A name without a uid is never reported; an empty stored uid is no choice.
    defaults.setString("capture.microphoneDeviceName", "Orphan");
    defaults.setString("capture.microphoneDeviceUID", "");
    EXPECT_FALSE(store.preferredUID());
    EXPECT_FALSE(store.preferredName());
    EXPECT_EQ(MicrophoneResolver::resolve(store.preferredUID(), {{"a", "A"}}), (MicrophoneResolution{MicrophoneResolution::SystemDefault{}}));
}

TEST(MicrophoneSelectionTest, DiffFindsAddedRemovedAndRenamed) {
    const auto change = MicrophoneListChange::diff({{"A", "Old name"}, {"C", "Gone"}}, {{"A", "New name"}, {"B", "Fresh"}});
    EXPECT_EQ(change.added, (std::vector<MicrophoneDevice>{{"B", "Fresh"}}));
    EXPECT_EQ(change.removed, (std::vector<MicrophoneDevice>{{"C", "Gone"}}));
    EXPECT_EQ(change.renamed, (std::vector<MicrophoneDevice>{{"A", "New name"}}));
    EXPECT_TRUE(MicrophoneListChange::diff({{"A", "a"}}, {{"A", "a"}}).isEmpty());
}

} // namespace
} // namespace lumivane
