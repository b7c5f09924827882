#include "core/Speakers/SpeakerLabelParser.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

std::optional<ObservedSpeaker> named(const std::string& name, bool isSelf = false) {
    return ObservedSpeaker(name, isSelf);
}

TEST(SpeakerLabelParser, SpeakingIndicators) {
    const std::pair<std::string, std::optional<ObservedSpeaker>> cases[] = {
        {"Omar Quist is speaking", named("Omar Quist")},
        {"Ines Varga is now talking", named("Ines Varga")},
        {"Active speaker: Ines Varga", named("Ines Varga")},
        {"Rhea Tanaka (talking)", named("Rhea Tanaka")},
        {"Rhea Tanaka \u2014 speaking", named("Rhea Tanaka")},
        {"Omar Quist | Speaking now", named("Omar Quist")},
        {"Omar Quist; active speaker", named("Omar Quist")},
        {"Me (speaking)", named("Me", true)},
        {"Rhea Tanaka (Host) is speaking", named("Rhea Tanaka")},
        {"Omar Quist, muted", std::nullopt},
        {"Nobody is speaking", std::nullopt},
        {"Rhea Tanaka stopped talking", std::nullopt},
        {"You are speaking", std::nullopt},
        {"Speaking: Mute", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& [label, expected] : cases)
        EXPECT_EQ(SpeakerLabelParser::speakingName(label), expected) << label;
}

TEST(SpeakerLabelParser, SpeakingIndicatorsAreAtMostTwoHundredCharacters) {
    const std::string suffix = " is speaking";
    const std::string name199 = "Ana " + std::string(200 - 4 - suffix.size(), 'x');
    EXPECT_EQ(SpeakerLabelParser::speakingName(name199 + suffix), std::nullopt); // 200: passes, name too long
    const std::string shortName = std::string(200 - suffix.size() - 1, ' ') + "Ana" + suffix;
    EXPECT_EQ(SpeakerLabelParser::speakingName(shortName), named("Ana")); // spaces collapse first
    EXPECT_EQ(SpeakerLabelParser::speakingName(std::string(201 - suffix.size(), 'a') + suffix), std::nullopt);
    // Counted in characters: 100 two-byte letters and the suffix stay under the limit.
    std::string wide;
    for (int i = 0; i < 20; ++i)
        wide += "\u00e9";
    EXPECT_EQ(SpeakerLabelParser::speakingName(wide + suffix), named(wide));
}

TEST(SpeakerLabelParser, ParticipantNames) {
    const std::pair<std::string, std::optional<ObservedSpeaker>> cases[] = {
        {"Rhea Tanaka (Host) (you)", named("Rhea Tanaka", true)},
        {"Ines Varga (she/her)", named("Ines Varga")},
        {"Ines Varga (Finance)", named("Ines Varga (Finance)")},
        {"  Omar   Quist  ", named("Omar Quist")},
        {"You", named("You", true)},
        {"- Omar Quist:", named("Omar Quist")},
        {"Omar Quist, Chandler", named("Omar Quist")},
        {"Quist, Omar", named("Quist, Omar")},
        {"Omar Quist, Video off", named("Omar Quist")},
        {"O'Neill", named("O'Neill")},
        {"Mic muted", std::nullopt},
        {"Participants (3)", std::nullopt},
        {"Zoom Room", std::nullopt},
        {"12345", std::nullopt},
        {"", std::nullopt},
        {"(you)", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SpeakerLabelParser::participantName(text), expected) << text;
}

TEST(SpeakerLabelParser, PlausibleNamesAndScreenShares) {
    EXPECT_TRUE(SpeakerLabelParser::isPlausibleName("O'Neill"));
    EXPECT_FALSE(
        SpeakerLabelParser::isPlausibleName("O\u2019Neill Quist Varga Tanaka Lopez Ruiz")); // 7 words
    EXPECT_FALSE(SpeakerLabelParser::isPlausibleName("Ana Mar\u00eda L\u00f3pez de la Vega Ruiz"));
    EXPECT_TRUE(SpeakerLabelParser::isPlausibleName(std::string(80, 'a')));
    EXPECT_FALSE(SpeakerLabelParser::isPlausibleName(std::string(81, 'a')));
    EXPECT_FALSE(SpeakerLabelParser::isPlausibleName("42"));
    EXPECT_TRUE(SpeakerLabelParser::looksLikeScreenShare("Rhea Tanaka's screen"));
    EXPECT_TRUE(SpeakerLabelParser::looksLikeScreenShare("Presentation"));
    EXPECT_FALSE(SpeakerLabelParser::looksLikeScreenShare("Rhea Tanaka"));
}

} // namespace
} // namespace lumivane
