#include "app/EarlyVersions.h"
#include "platform/defaults/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(EarlyVersions, DisplayNameShortensFinalAndBetaVersions) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"1.4.0", "1.4"},
        {"1.4.2", "1.4.2"},
        {"2.0", "2.0"},
        {"1.5.0-beta.3", "1.5 beta 3"},
        {"1.5.2-beta.10", "1.5.2 beta 10"},
        // Unchanged:
        {"1.4.0.1", "1.4.0.1"},
        {"1.x", "1.x"},
        {"1..2", "1..2"},
        {"", ""},
        {"1.5.0-rc.1", "1.5.0-rc.1"},
        {"1.5.0-beta", "1.5.0-beta"},
        {"1.5.0-beta.3.1", "1.5.0-beta.3.1"},
        {"1.4.00", "1.4.00"},
        {"1.5.0-beta.", "1.5.0-beta."},
        {"1", "1"},
    };
    for (const auto& [version, expected] : cases)
        EXPECT_EQ(EarlyVersions::displayName(version), expected) << version;
}

TEST(EarlyVersions, AllowedChannelsFollowTheBuildAndTheChoice) {
    using Set = std::set<std::string>;
    struct Case {
        BuildChannel build;
        std::optional<bool> saved;
        Set expected;
    };
    const std::vector<Case> cases{
        {BuildChannel::beta, std::nullopt, {"beta"}},  {BuildChannel::beta, false, {}},
        {BuildChannel::beta, true, {"beta"}},          {BuildChannel::release, std::nullopt, {}},
        {BuildChannel::release, true, {"beta"}},       {BuildChannel::release, false, {}},
        {BuildChannel::internal, std::nullopt, {}},    {BuildChannel::internal, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateChannelPolicy::allowedChannels(c.build, c.saved), c.expected)
            << rawValue(c.build) << " " << (c.saved ? (*c.saved ? "true" : "false") : "none");
}

TEST(EarlyVersions, OnlyAStoredBoolCountsAsAChoice) {
    InMemoryUserDefaults defaults;
    EXPECT_EQ(EarlyVersions::savedChoice(defaults), std::nullopt);
    defaults.setString(EarlyVersions::key, "yes");
    EXPECT_EQ(EarlyVersions::savedChoice(defaults), std::nullopt);
    defaults.setInteger(EarlyVersions::key, 1);
    EXPECT_EQ(EarlyVersions::savedChoice(defaults), std::nullopt);
    defaults.setBoolean(EarlyVersions::key, false);
    EXPECT_EQ(EarlyVersions::savedChoice(defaults), false);
}

TEST(EarlyVersions, DetailLineByBuildAndConfiguration) {
    const std::string explanation =
        "Early versions bring new features before they are released and can be less stable.";
    EXPECT_EQ(EarlyVersions::detail(true, BuildChannel::internal),
              "This copy is installed by hand and does not update itself.");
    EXPECT_EQ(EarlyVersions::detail(false, BuildChannel::internal),
              "This copy is installed by hand and does not update itself.");
    EXPECT_EQ(EarlyVersions::detail(true, BuildChannel::release), explanation);
    EXPECT_EQ(EarlyVersions::detail(true, BuildChannel::beta),
              explanation + " You are on one now. Turn this off to stay on this version until the next final release.");
    EXPECT_EQ(EarlyVersions::detail(false, BuildChannel::release),
              explanation + " This copy cannot check for updates yet, so your choice is saved for later.");
    EXPECT_EQ(EarlyVersions::detail(false, BuildChannel::beta),
              explanation + " This copy cannot check for updates yet, so your choice is saved for later.");
}

TEST(EarlyVersions, UnknownChannelTextReadsAsInternal) {
    EXPECT_EQ(buildChannelFromRaw("release"), BuildChannel::release);
    EXPECT_EQ(buildChannelFromRaw("beta"), BuildChannel::beta);
    EXPECT_EQ(buildChannelFromRaw("Release"), BuildChannel::internal);
}

} // namespace
} // namespace lumivane
