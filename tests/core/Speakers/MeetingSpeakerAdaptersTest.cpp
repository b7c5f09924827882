#include "core/Speakers/MeetingSpeakerAdapters.h"

#include "core/Speakers/AccessibilityRoles.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Speakers = std::vector<ObservedSpeaker>;

AccessibilityNode make(std::optional<std::string> role, std::optional<std::string> title,
                       std::vector<AccessibilityNode> children = {},
                       std::optional<AccessibilityNode::Frame> frame = std::nullopt) {
    AccessibilityNode node;
    node.role = std::move(role);
    node.title = std::move(title);
    node.children = std::move(children);
    node.frame = frame;
    return node;
}

AccessibilityNode tile(const std::string& name, double width, double height, std::string role = "AXGroup") {
    return make(std::move(role), name, {}, AccessibilityNode::Frame(0, 0, width, height));
}

AccessibilityWindowSnapshot window(std::vector<AccessibilityNode> children,
                                   std::string bundle = "us.zoom.xos") {
    return {std::move(bundle), std::nullopt, make("AXWindow", std::nullopt, std::move(children))};
}

std::vector<std::string> names(const std::vector<std::shared_ptr<const MeetingSpeakerAdapter>>& adapters) {
    std::vector<std::string> out;
    for (const auto& adapter : adapters)
        out.push_back(adapter->appName());
    return out;
}

TEST(MeetingSpeakerAdapters, ChooseAdaptersByApplication) {
    EXPECT_EQ(names(MeetingSpeakerAdapters::all()),
              (std::vector<std::string>{"Zoom", "Google Meet", "Microsoft Teams", "Slack", "Webex"}));
    EXPECT_EQ(names(MeetingSpeakerAdapters::adapters("com.apple.Safari")),
              (std::vector<std::string>{"Google Meet", "Microsoft Teams"}));
    EXPECT_EQ(names(MeetingSpeakerAdapters::adapters("com.google.Chrome")),
              (std::vector<std::string>{"Google Meet", "Microsoft Teams"}));
    EXPECT_EQ(names(MeetingSpeakerAdapters::adapters("firefox")),
              (std::vector<std::string>{"Google Meet", "Microsoft Teams"}));
    EXPECT_EQ(names(MeetingSpeakerAdapters::adapters("us.zoom.xos")), std::vector<std::string>{"Zoom"});
    EXPECT_EQ(names(MeetingSpeakerAdapters::adapters("zoom")), std::vector<std::string>{"Zoom"});
    EXPECT_EQ(names(MeetingSpeakerAdapters::adapters("com.microsoft.teams2")),
              std::vector<std::string>{"Microsoft Teams"});
    EXPECT_TRUE(MeetingSpeakerAdapters::adapters("US.ZOOM.XOS").empty());
    EXPECT_TRUE(MeetingSpeakerAdapters::bundleIdentifiers().contains("com.tinyspeck.slackmacgap"));
}

TEST(MeetingSpeakerAdapters, MeetingWindowsByTitle) {
    const ZoomSpeakerAdapter zoom;
    const GoogleMeetSpeakerAdapter meet;
    const TeamsSpeakerAdapter teams;
    const SlackHuddleSpeakerAdapter slack;
    const WebexSpeakerAdapter webex;
    struct Case {
        const MeetingSpeakerAdapter& adapter;
        std::optional<std::string> title;
        std::string bundle;
        bool meeting;
    };
    const Case cases[] = {
        {zoom, "Zoom Meeting", "us.zoom.xos", true},
        {zoom, "Zoom Webinar", "us.zoom.xos", true},
        {zoom, "Zoom Workplace", "us.zoom.xos", false},
        {zoom, "Meeting Chat", "us.zoom.xos", false},
        {zoom, std::nullopt, "us.zoom.xos", false},
        {meet, "Meet - abc-defg-hij", "com.google.Chrome", true},
        {meet, "Meet \u2013 Weekly sync", "com.google.Chrome", true},
        {meet, "meet.google.com/abc", "firefox", true},
        {meet, "Meetings calendar", "com.google.Chrome", false},
        {teams, "Chat | Omar Quist | Microsoft Teams", "com.microsoft.teams2", false},
        {teams, "Weekly sync | Microsoft Teams", "com.microsoft.teams2", true},
        {teams, std::nullopt, "com.microsoft.teams2", true},
        {teams, "Weekly sync | Microsoft Teams", "com.google.Chrome", false},
        {teams, "Meeting with Omar | Microsoft Teams", "com.google.Chrome", true},
        {slack, "Huddle with Omar Quist", "com.tinyspeck.slackmacgap", true},
        {slack, "Slack | general", "com.tinyspeck.slackmacgap", false},
        {webex, "Webex", "Cisco-Systems.Spark", false},
        {webex, "Webex Meetings", "Cisco-Systems.Spark", false},
        {webex, "Personal Room", "Cisco-Systems.Spark", true},
        {webex, "Webex Spaces", "Cisco-Systems.Spark", false},
        {webex, "", "Cisco-Systems.Spark", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.adapter.isMeetingWindow(c.title, c.bundle), c.meeting)
            << c.adapter.appName() << ": " << c.title.value_or("(none)");
    }
}

TEST(SpeakerSignals, SpeakingLabelsWinOverTiles) {
    const ZoomSpeakerAdapter zoom;
    const auto snapshot =
        window({tile("Rhea Tanaka", 640, 360), make("AXStaticText", "Omar Quist is speaking"),
                make("AXStaticText", "Omar Quist is talking")});
    EXPECT_EQ(zoom.activeSpeakers(snapshot), Speakers{ObservedSpeaker("Omar Quist", false)});
    EXPECT_EQ(SlackHuddleSpeakerAdapter().activeSpeakers(window({tile("Rhea Tanaka", 640, 360)})),
              Speakers{});
}

TEST(SpeakerSignals, DominantTile) {
    const ZoomSpeakerAdapter zoom;
    const WebexSpeakerAdapter webex;
    EXPECT_EQ(zoom.activeSpeakers(window({tile("Omar Quist", 640, 360), tile("Rhea Tanaka", 320, 180)})),
              Speakers{ObservedSpeaker("Omar Quist", false)});
    EXPECT_EQ(zoom.activeSpeakers(window({tile("Omar Quist", 640, 360), tile("Rhea Tanaka", 480, 270)})),
              Speakers{});
    EXPECT_EQ(zoom.activeSpeakers(window({tile("Omar Quist", 640, 360)})),
              Speakers{ObservedSpeaker("Omar Quist", false)});
    EXPECT_EQ(webex.activeSpeakers(window({tile("Omar Quist", 640, 360)})), Speakers{});
    EXPECT_EQ(zoom.activeSpeakers(window({tile("Omar Quist (you)", 640, 360), tile("Rhea Tanaka", 160, 90)})),
              Speakers{});
    // Not candidates: too wide, too narrow, a screen share, a text role.
    EXPECT_EQ(zoom.activeSpeakers(window({tile("Omar Quist", 400, 100)})), Speakers{});
    EXPECT_EQ(zoom.activeSpeakers(window({tile("Omar Quist", 150, 150)})), Speakers{});
    EXPECT_EQ(zoom.activeSpeakers(window({tile("Omar Quist", 640, 360, "AXStaticText")})), Speakers{});
    EXPECT_EQ(
        zoom.activeSpeakers(window({tile("Omar Quist's screen", 1280, 720), tile("Rhea Tanaka", 160, 90)})),
        Speakers{ObservedSpeaker("Rhea Tanaka", false)});
    // One participant in two tiles counts once, with the larger area.
    EXPECT_EQ(
        SpeakerSignals::dominantTile(window({tile("Omar Quist", 300, 300), tile("Rhea Tanaka", 200, 200),
                                             tile("Omar Quist", 400, 300)})
                                         .root,
                                     3.0, false, 160, 90),
        Speakers{ObservedSpeaker("Omar Quist", false)});
}

TEST(SpeakerSignals, TileNamesFromSmallStaticTextsWithinThreeLevels) {
    auto video = make("AXGroup", std::nullopt,
                      {make("AXGroup", std::nullopt, {make("AXStaticText", "Rhea Tanaka (Host)")})},
                      AccessibilityNode::Frame(0, 0, 640, 360));
    EXPECT_EQ(SpeakerSignals::tileName(video, 160, 90), ObservedSpeaker("Rhea Tanaka", false));
    // Inside a large element: passed over.
    auto nested = make("AXGroup", std::nullopt,
                       {make("AXGroup", std::nullopt, {make("AXStaticText", "Rhea Tanaka")},
                             AccessibilityNode::Frame(0, 0, 600, 300))},
                       AccessibilityNode::Frame(0, 0, 640, 360));
    EXPECT_EQ(SpeakerSignals::tileName(nested, 160, 90), std::nullopt);
    // Four levels down: too deep.
    auto deep = make("AXGroup", std::nullopt,
                     {make("AXGroup", std::nullopt,
                           {make("AXGroup", std::nullopt,
                                 {make("AXGroup", std::nullopt, {make("AXStaticText", "Rhea Tanaka")})})})});
    EXPECT_EQ(SpeakerSignals::tileName(deep, 160, 90), std::nullopt);
}

TEST(SpeakerSignals, NewestCaptionRowNamesTheSpeaker) {
    const auto row = [](std::vector<AccessibilityNode> children) {
        return make("AXGroup", std::nullopt, std::move(children));
    };
    auto captions = make("AXGroup", "Captions",
                         {row({make("AXImage", "Rhea Tanaka"), make("AXStaticText", "Rhea Tanaka"),
                               make("AXStaticText", "let's start")}),
                          row({make("AXStaticText", "Omar Quist"), make("AXStaticText", "thanks")})});
    const GoogleMeetSpeakerAdapter meet;
    EXPECT_EQ(meet.activeSpeakers(window({captions}, "com.google.Chrome")),
              Speakers{ObservedSpeaker("Omar Quist", false)});

    captions.children.back() = row({make("AXStaticText", "Omar Quist")});
    EXPECT_EQ(meet.activeSpeakers(window({captions}, "com.google.Chrome")),
              Speakers{ObservedSpeaker("Rhea Tanaka", false)});

    auto button = captions;
    button.role = "AXButton";
    EXPECT_EQ(meet.activeSpeakers(window({button}, "com.google.Chrome")), Speakers{});
    EXPECT_EQ(meet.activeSpeakers(window({make("AXGroup", "Captions")}, "com.google.Chrome")), Speakers{});

    auto live = captions;
    live.title = "Live Captions";
    EXPECT_EQ(TeamsSpeakerAdapter().activeSpeakers(window({live}, "com.microsoft.teams2")),
              Speakers{ObservedSpeaker("Rhea Tanaka", false)});
    EXPECT_EQ(meet.activeSpeakers(window({live}, "com.google.Chrome")), Speakers{});
}

TEST(AccessibilityPrivacyFilter, SkipsFieldsAndMessageAreas) {
    using F = AccessibilityPrivacyFilter;
    EXPECT_TRUE(F::skipsSubtree("AXTextField", std::nullopt, {}));
    EXPECT_TRUE(F::skipsSubtree("AXGroup", "AXSecureTextField", {}));
    for (const char* label :
         {"Chat", "Chat with Omar Quist", "Open chat", "In-call messages (3)", "COMPOSE"}) {
        EXPECT_TRUE(F::skipsSubtree("AXGroup", std::nullopt, {label})) << label;
    }
    for (const char* label : {"Chatter", "Meeting chat panel", "Chatroom"}) {
        EXPECT_FALSE(F::skipsSubtree("AXGroup", std::nullopt, {label})) << label;
    }
    EXPECT_FALSE(F::skipsSubtree(std::nullopt, std::nullopt, {}));
}

TEST(AccessibilityRoles, MapsAtspiRolesOntoTheAdaptersVocabulary) {
    using Mapped = AccessibilityRoles::Mapped;
    EXPECT_EQ(AccessibilityRoles::fromAtspi("push button"), (Mapped{"AXButton", std::nullopt}));
    EXPECT_EQ(AccessibilityRoles::fromAtspi("label"), (Mapped{"AXStaticText", std::nullopt}));
    EXPECT_EQ(AccessibilityRoles::fromAtspi("password text"), (Mapped{"AXTextField", "AXSecureTextField"}));
    EXPECT_EQ(AccessibilityRoles::fromAtspi("tree table"), (Mapped{"tree table", std::nullopt}));
    EXPECT_EQ(AccessibilityRoles::fromAtspi(""), (Mapped{}));
    // A password field mapped this way is skipped by the privacy filter.
    const auto password = AccessibilityRoles::fromAtspi("password text");
    EXPECT_TRUE(AccessibilityPrivacyFilter::skipsSubtree(password.role, password.subrole, {}));
}

} // namespace
} // namespace lumivane
