#include "core/Speakers/SpeakerAttribution.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Choice = SpeakerAttribution::TimelineChoice;
using Source = TranscriptSpeaker::Source;
const SpeakerAttribution::Options defaults;

TranscriptSegment them(std::int64_t start, std::int64_t end, std::string speaker = "Them",
                       AudioChannel channel = AudioChannel::system) {
    TranscriptSegment line = TranscriptSegment::make(start, end, channel, std::move(speaker), "x");
    line.text = "  words  ";
    return line;
}

SpeakerSpan span(std::int64_t start, std::int64_t end, std::string name, std::string app = "Zoom") {
    return SpeakerSpan(start, end, std::move(name), std::move(app));
}

std::vector<std::string> speakersOf(const TranscriptDocument& document) {
    std::vector<std::string> out;
    for (const auto& line : document.segments)
        out.push_back(line.speaker);
    return out;
}

TEST(SpeakerAttribution, TimelineChoiceNeedsCoverageOrALongOverlap) {
    EXPECT_EQ(SpeakerAttribution::timelineChoice(them(12200, 13000), {span(10000, 12000, "A")}, defaults),
              std::nullopt);
    // 0..10000 overlapped by 1300 ms in all (widened spans): coverage 0.13, but the overlap reaches 1200.
    EXPECT_EQ(SpeakerAttribution::timelineChoice(them(0, 10000), {span(5000, 5300, "A")}, defaults),
              Choice::makeNamed("A", "Zoom"));
    EXPECT_EQ(SpeakerAttribution::timelineChoice(them(0, 10000), {span(5000, 5199, "A")}, defaults),
              std::nullopt);
    // A 1 ms line is fully covered; a line of no length overlaps nothing.
    EXPECT_EQ(SpeakerAttribution::timelineChoice(them(500, 501), {span(0, 1000, "A", "Meet")}, defaults),
              Choice::makeNamed("A", "Meet"));
    EXPECT_EQ(SpeakerAttribution::timelineChoice(them(500, 500), {span(0, 1000, "A", "Meet")}, defaults),
              std::nullopt);
}

TEST(SpeakerAttribution, CrosstalkListsCloseNamesLargestFirst) {
    // B overlaps 1500 ms, A 1300 ms (widened spans): 1300 >= 0.8 * 1500.
    const auto line = them(10000, 20000);
    EXPECT_EQ(SpeakerAttribution::timelineChoice(line, {span(10700, 12200, "B"), span(15700, 16700, "A")},
                                                 defaults),
              Choice::makeCrosstalk({"B", "A"}));
    EXPECT_EQ(SpeakerAttribution::timelineChoice(line, {span(10700, 12200, "B"), span(15700, 16600, "A")},
                                                 defaults),
              Choice::makeNamed("B", "Zoom"));
    // Equal overlaps: text order decides the best.
    EXPECT_EQ(SpeakerAttribution::timelineChoice(line, {span(15700, 17200, "B"), span(10700, 12200, "A")},
                                                 defaults),
              Choice::makeCrosstalk({"A", "B"}));
}

TEST(SpeakerAttribution, DominantClusterTiesGoToTheSmallerNumber) {
    const auto line = them(0, 1000);
    EXPECT_EQ(SpeakerAttribution::dominantCluster(line, {{0, 500, 7}, {500, 1000, 3}}, defaults), 3);
    EXPECT_EQ(SpeakerAttribution::dominantCluster(line, {{0, 290, 1}}, defaults), std::nullopt);
    EXPECT_EQ(SpeakerAttribution::dominantCluster(line, {{0, 300, 1}}, defaults), 1);
    EXPECT_EQ(SpeakerAttribution::dominantCluster(line, {{2000, 3000, 1}}, defaults), std::nullopt);
}

TEST(SpeakerAttribution, EligibilityAndNothingToDo) {
    const Uuid id = Uuid::random();
    const TranscriptDocument document(id, {them(0, 1000, "Them", AudioChannel::microphone),
                                           them(0, 1000, "them"), them(0, 1000, "Room"), them(0, 1000)});
    const auto empty = SpeakerAttribution::label(document, MeetingCaptureMode::conversation, {}, {}, 0);
    EXPECT_EQ(empty, (SpeakerAttribution::Result{document, 0, 0, 1}));
    const auto room = SpeakerAttribution::label(document, MeetingCaptureMode::inPerson, {}, {}, 0);
    EXPECT_EQ(room.eligible, 1);
    const auto named =
        SpeakerAttribution::label(document, MeetingCaptureMode::conversation, {span(0, 1000, "Ana")}, {}, 0);
    EXPECT_EQ(speakersOf(named.document), (std::vector<std::string>{"Them", "them", "Room", "Ana"}));
    EXPECT_EQ(named.document.segments[3].text, "words"); // rebuilt lines are trimmed
    EXPECT_EQ(named.document.segments[0].text, "  words  ");
    EXPECT_EQ(named.document.speakers(),
              (std::vector<TranscriptSpeaker>{{"Ana", Source::meetingApp, "Zoom", std::nullopt}}));
    EXPECT_EQ(named.namedFromApp, 1);
}

TEST(SpeakerAttribution, ClustersPassOnAnAppNameWithEnoughAgreement) {
    const Uuid id = Uuid::random();
    // Cluster 1 has 2000 ms of app-named time: 1400 A, 600 B. The unnamed line in cluster 1 becomes A.
    const TranscriptDocument document(id, {them(0, 1400), them(10000, 10600), them(20000, 21000)});
    const std::vector<SpeakerSpan> spans{span(700, 1100, "A"), span(10700, 11000, "B")};
    const std::vector<DiarizedTurn> turns{{0, 1400, 1}, {10000, 10600, 1}, {20000, 21000, 1}};
    const auto result =
        SpeakerAttribution::label(document, MeetingCaptureMode::conversation, spans, turns, 0);
    EXPECT_EQ(speakersOf(result.document), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(result.namedFromApp, 3);

    // 1900 ms of named time is not enough.
    const TranscriptDocument shorter(id, {them(0, 1300), them(10000, 10600), them(20000, 21000)});
    const auto unnamed =
        SpeakerAttribution::label(shorter, MeetingCaptureMode::conversation, spans, turns, 0);
    EXPECT_EQ(speakersOf(unnamed.document), (std::vector<std::string>{"A", "B", "Them"}));
}

TEST(SpeakerAttribution, BridgesShortGapsBetweenOneName) {
    const Uuid id = Uuid::random();
    const std::vector<SpeakerSpan> spans{span(700, 1700, "A"), span(8100, 8000, "A")};
    const auto bridge = [&](std::int64_t zStart, std::vector<DiarizedTurn> turns = {}) {
        const TranscriptDocument document(id, {them(0, 2000), them(4000, 5000), them(zStart, 8000)});
        std::vector<SpeakerSpan> all = spans;
        all.push_back(span(zStart + 700, 8000, "A"));
        return speakersOf(
            SpeakerAttribution::label(document, MeetingCaptureMode::conversation, all, turns, 0).document)[1];
    };
    EXPECT_EQ(bridge(7400), "A");
    EXPECT_EQ(bridge(7600), "Them");
    // Refused when the middle line's cluster is named otherwise.
    const TranscriptDocument clustered(
        id, {them(0, 2000), them(4000, 5000), them(7400, 8000), them(30000, 33000)});
    const std::vector<SpeakerSpan> withB{span(700, 1700, "A"), span(8100, 8000, "A"),
                                         span(30700, 33000, "B")};
    const std::vector<DiarizedTurn> bTurns{{4000, 5000, 2}, {30000, 33000, 2}};
    EXPECT_EQ(
        speakersOf(SpeakerAttribution::label(clustered, MeetingCaptureMode::conversation, withB, bTurns, 0)
                       .document)[1],
        "B");
    const std::vector<DiarizedTurn> loneTurn{{4000, 5000, 5}};
    EXPECT_EQ(bridge(7400, loneTurn), "A");
}

TEST(SpeakerAttribution, NumbersUnnamedVoicesAfterTheLargestExistingNumber) {
    const Uuid id = Uuid::random();
    const TranscriptDocument document(id, {them(0, 1000, "Speaker 2"), them(1000, 2000), them(2000, 3000),
                                           them(3000, 4000),
                                           them(500, 600, "Speaker 4", AudioChannel::microphone)});
    const std::vector<DiarizedTurn> turns{{1000, 2000, 9}, {2000, 3000, 4}, {3000, 4000, 9}};
    const auto result = SpeakerAttribution::label(document, MeetingCaptureMode::conversation, {}, turns, 0);
    EXPECT_EQ(speakersOf(result.document),
              (std::vector<std::string>{"Speaker 2", "Speaker 5", "Speaker 6", "Speaker 5", "Speaker 4"}));
    EXPECT_EQ(result.namedFromVoice, 3);
    EXPECT_EQ(result.namedFromApp, 0);
    EXPECT_EQ(result.document.speakers(),
              (std::vector<TranscriptSpeaker>{{"Speaker 5", Source::voice, std::nullopt, std::nullopt},
                                              {"Speaker 6", Source::voice, std::nullopt, std::nullopt}}));

    // One voice alone is not told apart.
    const std::vector<DiarizedTurn> single{{1000, 4000, 9}};
    EXPECT_EQ(
        speakersOf(
            SpeakerAttribution::label(document, MeetingCaptureMode::conversation, {}, single, 0).document)[1],
        "Them");
}

TEST(SpeakerAttribution, LinesBeforeTheStartAreLeftButTheirNumbersCount) {
    const Uuid id = Uuid::random();
    const TranscriptDocument document(
        id, {them(0, 1000, "Speaker 4"), them(500, 800), them(2000, 3000), them(3000, 4000)},
        std::vector<TranscriptSpeaker>{{"Speaker 6", Source::person, std::nullopt, std::nullopt}});
    const std::vector<DiarizedTurn> turns{{0, 1000, 1}, {2000, 3000, 1}, {3000, 4000, 2}};
    const auto result =
        SpeakerAttribution::label(document, MeetingCaptureMode::conversation, {}, turns, 1000);
    EXPECT_EQ(speakersOf(result.document),
              (std::vector<std::string>{"Speaker 4", "Them", "Speaker 5", "Speaker 6"}));
    EXPECT_EQ(result.eligible, 2);
    // The existing entry stays and is not added again.
    EXPECT_EQ(result.document.speakers(),
              (std::vector<TranscriptSpeaker>{{"Speaker 6", Source::person, std::nullopt, std::nullopt},
                                              {"Speaker 5", Source::voice, std::nullopt, std::nullopt}}));
}

TEST(SpeakerAttribution, CrosstalkTakesTheClusterNameWhenItIsACandidate) {
    const Uuid id = Uuid::random();
    // Lines 0 and 1 name cluster 1 "A" (2400 ms, all A). Line 2 is crosstalk B/A in cluster 1.
    const TranscriptDocument document(id, {them(0, 1200), them(2000, 3200), them(10000, 20000)});
    const std::vector<SpeakerSpan> spans{span(700, 1200, "A", "Teams"), span(2700, 3200, "A", "Teams"),
                                         span(10700, 12200, "B"), span(15700, 16700, "A", "Meet")};
    const std::vector<DiarizedTurn> turns{{0, 1200, 1}, {2000, 3200, 1}, {10000, 20000, 1}};
    const auto result =
        SpeakerAttribution::label(document, MeetingCaptureMode::conversation, spans, turns, 0);
    EXPECT_EQ(speakersOf(result.document), (std::vector<std::string>{"A", "A", "A"}));
    EXPECT_EQ(result.document.speakers(),
              (std::vector<TranscriptSpeaker>{{"A", Source::meetingApp, "Teams", std::nullopt}}));

    // Without the cluster, the first candidate wins with its first span's app.
    const auto noTurns = SpeakerAttribution::label(document, MeetingCaptureMode::conversation, spans, {}, 0);
    EXPECT_EQ(speakersOf(noTurns.document), (std::vector<std::string>{"A", "A", "B"}));
    ASSERT_TRUE(noTurns.document.speakers());
    EXPECT_EQ(noTurns.document.speakers()->at(1).name, "B");
    EXPECT_EQ(noTurns.document.speakers()->at(1).app, std::nullopt); // B was never named directly
}

TEST(DiarizedTurn, RaisesEarlyEndsAndReadsJsonAsIs) {
    EXPECT_EQ(DiarizedTurn(500, 100, 2).endMilliseconds, 500);
    const auto turn = DiarizedTurn::fromJson(
        nlohmann::json::parse(R"({"startMilliseconds": 9, "endMilliseconds": 3, "cluster": 1})"));
    EXPECT_EQ(turn.endMilliseconds, 3);
    EXPECT_EQ(DiarizedTurn::fromJson(turn.toJson()), turn);
}

} // namespace
} // namespace lumivane
