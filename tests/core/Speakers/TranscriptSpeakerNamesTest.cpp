#include "core/Speakers/TranscriptSpeakerNames.h"

#include "core/json/JSONReading.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Names = TranscriptSpeakerNames;
using Source = TranscriptSpeaker::Source;

TranscriptSegment line(const std::string& speaker, const std::string& text = "hello",
                       AudioChannel channel = AudioChannel::system) {
    TranscriptSegment segment = TranscriptSegment::make(0, 1000, channel, speaker, "x");
    segment.text = text; // as read from a file: untrimmed
    return segment;
}

TranscriptSpeaker speaker(std::string name, Source source, std::optional<std::string> app = std::nullopt,
                          std::optional<std::string> originalName = std::nullopt) {
    return {std::move(name), source, std::move(app), std::move(originalName)};
}

TEST(TranscriptSpeakerNames, CleansTypedNames) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"  Chair\n  Person  ", "Chair Person"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"***", std::nullopt},
        {"me", std::nullopt},
        {"  ME ", std::nullopt},
        {"Me2", "Me2"},
        {"Speaker 1", "Speaker 1"},
        {std::string(100, 'a'), std::string(80, 'a')},
        {std::string(79, 'a') + " b", std::string(79, 'a') + " "},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(Names::cleaned(typed), expected) << typed;
    // Counted in characters, not bytes.
    std::string accents;
    for (int i = 0; i < 90; ++i)
        accents += "e\u0301";
    EXPECT_EQ(Names::cleaned(accents)->size(), 80u * 3);
}

TEST(TranscriptSpeakerNames, VoiceNumbersAndUnnamedLabels) {
    EXPECT_EQ(Names::voiceNumber("Speaker 7"), 7);
    EXPECT_EQ(Names::voiceNumber("Speaker 07"), 7);
    EXPECT_EQ(Names::voiceNumber("Speaker -3"), -3);
    EXPECT_EQ(Names::voiceNumber("Speaker +3"), 3);
    for (const char* label : {"speaker 7", "Speaker 7 ", "Speaker", "Speaker ", "Speaker2", "Speaker 2b",
                              "Speaker -", "Speaker 99999999999999999999"}) {
        EXPECT_EQ(Names::voiceNumber(label), std::nullopt) << label;
    }
    EXPECT_TRUE(Names::isUnnamed("Them"));
    EXPECT_TRUE(Names::isUnnamed("Room"));
    EXPECT_FALSE(Names::isUnnamed("them"));
    EXPECT_FALSE(Names::isUnnamed("Me"));
    EXPECT_FALSE(Names::isUnnamed("Speaker 2"));
}

TEST(TranscriptSpeakerNames, RenameableSpeakersInFirstAppearanceOrder) {
    const TranscriptDocument document(
        Uuid::random(), {line("Me"), line("Them"), line("Speaker 1"), line("Them"), line("Chair")});
    EXPECT_EQ(renameableSpeakers(document), (std::vector<std::string>{"Them", "Speaker 1", "Chair"}));
}

TEST(TranscriptSpeakerNames, RefusesRenamesThatChangeNothing) {
    const TranscriptDocument document(Uuid::random(), {line("Me"), line("Them")});
    EXPECT_EQ(renamingSpeaker(document, "Me", "Boss"), std::nullopt);
    EXPECT_EQ(renamingSpeaker(document, "Them", "   "), std::nullopt);
    EXPECT_EQ(renamingSpeaker(document, "Them", " Them "), std::nullopt);
    EXPECT_EQ(renamingSpeaker(document, "Speaker 4", "Guest"), std::nullopt);
    EXPECT_EQ(renamingSpeaker(document, "Them", "me"), std::nullopt);
}

TEST(TranscriptSpeakerNames, RenamingKeepsTheFirstLabelAndTheApp) {
    const Uuid id = Uuid::random();
    const TranscriptDocument document(
        id, {line("Speaker 1", "  first  "), line("Me", " mine "), line("Speaker 1", "second")},
        std::vector{speaker("Speaker 1", Source::voice)});

    const auto chair = renamingSpeaker(document, "Speaker 1", "Chair");
    ASSERT_TRUE(chair);
    EXPECT_EQ(chair->meetingID, id);
    EXPECT_EQ(chair->segments[0].speaker, "Chair");
    EXPECT_EQ(chair->segments[0].text, "first");
    EXPECT_EQ(chair->segments[1], document.segments[1]); // other lines untouched, untrimmed
    EXPECT_EQ(chair->segments[2].speaker, "Chair");
    EXPECT_EQ(chair->speakers(), (std::vector{speaker("Chair", Source::person, std::nullopt, "Speaker 1")}));

    const auto chairperson = renamingSpeaker(*chair, "Chair", "Chairperson");
    EXPECT_EQ(chairperson->speakers(),
              (std::vector{speaker("Chairperson", Source::person, std::nullopt, "Speaker 1")}));

    const TranscriptDocument zoom(id, {line("Omar")},
                                  std::vector{speaker("Omar", Source::meetingApp, "Zoom")});
    EXPECT_EQ(renamingSpeaker(zoom, "Omar", "Omar Q")->speakers(),
              (std::vector{speaker("Omar Q", Source::person, "Zoom", "Omar")}));
}

TEST(TranscriptSpeakerNames, RenamingAddsOrMergesEntries) {
    const Uuid id = Uuid::random();
    const TranscriptDocument them(id, {line("Them")});
    EXPECT_EQ(renamingSpeaker(them, "Them", "Guest")->speakers(),
              (std::vector{speaker("Guest", Source::person, std::nullopt, "Them")}));

    const TranscriptDocument merge(
        id, {line("Speaker 2"), line("Chair")},
        std::vector{speaker("Speaker 2", Source::voice), speaker("Chair", Source::person)});
    const auto merged = renamingSpeaker(merge, "Speaker 2", "Chair");
    EXPECT_EQ(merged->segments[0].speaker, "Chair");
    EXPECT_EQ(merged->speakers(), (std::vector{speaker("Chair", Source::person)}));

    // A name taken only by lines: the entry is dropped and the list left empty is stored as absent.
    const TranscriptDocument onlyEntry(id, {line("Speaker 2"), line("Chair")},
                                       std::vector{speaker("Speaker 2", Source::voice)});
    EXPECT_EQ(renamingSpeaker(onlyEntry, "Speaker 2", "Chair")->speakers(), std::nullopt);
    // Not found and taken: unchanged list.
    const TranscriptDocument noEntry(id, {line("Them"), line("Chair")},
                                     std::vector{speaker("Chair", Source::person)});
    EXPECT_EQ(renamingSpeaker(noEntry, "Them", "Chair")->speakers(),
              (std::vector{speaker("Chair", Source::person)}));
}

TEST(TranscriptSpeaker, ReadsSourceLeniently) {
    EXPECT_EQ(TranscriptSpeaker::fromJSON(nlohmann::json::parse(R"({"name": "A"})")).source, Source::person);
    EXPECT_EQ(
        TranscriptSpeaker::fromJSON(nlohmann::json::parse(R"({"name": "A", "source": "robot"})")).source,
        Source::person);
    EXPECT_EQ(
        TranscriptSpeaker::fromJSON(nlohmann::json::parse(R"({"name": "A", "source": "voice"})")).source,
        Source::voice);
    EXPECT_THROW(TranscriptSpeaker::fromJSON(nlohmann::json::parse(R"({"name": "A", "source": 3})")),
                 JSONDecodingError);
    EXPECT_THROW(TranscriptSpeaker::fromJSON(nlohmann::json::parse(R"({"source": "voice"})")),
                 JSONDecodingError);
    const auto document = TranscriptDocument::fromJSON(nlohmann::json::parse(
        R"({"meetingID": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "segments": [], "speakers": [{"source": "voice"}]})"));
    EXPECT_EQ(document.speakers(), std::nullopt);
}

} // namespace
} // namespace lumivane
