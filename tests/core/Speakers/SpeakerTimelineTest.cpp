#include "core/Speakers/SpeakerTimeline.h"

#include "core/json/JSONReading.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Spans = std::vector<SpeakerSpan>;

ObservedSpeaker other(const std::string& name) {
    return ObservedSpeaker(name, false);
}

TEST(SpeakerTimelineBuilder, ClosesASpanWithItsTailWhenTheNameDropsOut) {
    SpeakerTimelineBuilder builder(250, 1500);
    builder.record(0, {other("A")}, "Zoom");
    builder.record(500, {other("A")}, "Zoom");
    builder.record(1000, {other("A")}, "Zoom");
    builder.record(1500, {}, "Zoom");
    builder.record(4000, {other("B")}, "Zoom");
    builder.record(4500, {}, "Zoom");
    EXPECT_EQ(builder.spans(), (Spans{{0, 1250, "A", "Zoom"}, {4000, 4250, "B", "Zoom"}}));
}

TEST(SpeakerTimelineBuilder, GapsAndBackwardTimesCloseEverything) {
    SpeakerTimelineBuilder builder(250, 1500);
    builder.record(1000, {other("A")}, "Zoom");
    builder.record(3000, {other("A")}, "Zoom");
    EXPECT_EQ(builder.spans(), (Spans{{1000, 1250, "A", "Zoom"}}));
    builder.record(2900, {other("A"), other("B")}, "Zoom");
    EXPECT_EQ(builder.takeFinished(), (Spans{{1000, 1250, "A", "Zoom"}, {3000, 3250, "A", "Zoom"}}));
    builder.closeAll();
    EXPECT_EQ(builder.spans(), (Spans{{2900, 3150, "A", "Zoom"}, {2900, 3150, "B", "Zoom"}}));
}

TEST(SpeakerTimelineBuilder, IgnoresSelfAndBlankNamesAndMergesTrimmedDuplicates) {
    SpeakerTimelineBuilder builder(250, 1500);
    builder.record(0, {ObservedSpeaker("Me", true), other(" \n "), other("  A "), other("A")}, "Teams");
    builder.record(100, {other("A\u00A0")}, "Zoom"); // a later sample's app does not change the span's
    builder.closeAll();
    EXPECT_EQ(builder.spans(), (Spans{{0, 350, "A", "Teams"}}));
}

TEST(SpeakerTimelineBuilder, SnapshotLeavesOpenSpansOpen) {
    SpeakerTimelineBuilder builder(250, 1500);
    builder.record(0, {other("B")}, "Meet");
    builder.record(200, {other("A"), other("B")}, "Meet");
    builder.record(400, {other("A"), other("C")}, "Meet"); // B closes
    const Spans expected{{0, 450, "B", "Meet"}, {200, 650, "A", "Meet"}, {400, 650, "C", "Meet"}};
    EXPECT_EQ(builder.snapshot(), expected);
    EXPECT_EQ(builder.snapshot(), expected);
    EXPECT_EQ(builder.takeFinished(), (Spans{{0, 450, "B", "Meet"}}));
    EXPECT_EQ(builder.snapshot(), (Spans{{200, 650, "A", "Meet"}, {400, 650, "C", "Meet"}}));
    builder.record(600, {other("A")}, "Meet");
    builder.closeAll();
    // After closeAll the next sample opens spans without a gap test.
    builder.record(100000, {other("A")}, "Meet");
    EXPECT_EQ(builder.snapshot(),
              (Spans{{200, 850, "A", "Meet"}, {400, 650, "C", "Meet"}, {100000, 100250, "A", "Meet"}}));
}

TEST(SpeakerTimeline, SortsStablyAndRaisesEarlyEnds) {
    const SpeakerSpan raised(800, 500, "A", "Zoom");
    EXPECT_EQ(raised.endMilliseconds, 800);
    EXPECT_EQ(raised.durationMilliseconds(), 0);

    const Uuid id = Uuid::random();
    const SpeakerTimeline empty(id, {});
    EXPECT_TRUE(empty.isEmpty());
    const SpeakerTimeline timeline(
        id, {{500, 600, "B", "Zoom"}, {100, 200, "A", "Zoom"}, {500, 700, "C", "Zoom"}});
    EXPECT_EQ(timeline.spans,
              (Spans{{100, 200, "A", "Zoom"}, {500, 600, "B", "Zoom"}, {500, 700, "C", "Zoom"}}));
    const auto more = timeline.appending({{50, 60, "D", "Zoom"}});
    EXPECT_EQ(more.spans.front(), SpeakerSpan(50, 60, "D", "Zoom"));
    EXPECT_EQ(more.meetingID, id);
    EXPECT_EQ(more.version, 1);
}

TEST(SpeakerTimeline, JsonRoundTripKeepsFileOrderAndRequiresEveryKey) {
    const auto json = nlohmann::json::parse(R"({
        "version": 1, "meetingID": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
        "spans": [{"startMilliseconds": 900, "endMilliseconds": 100, "name": "B", "app": "Zoom"},
                  {"startMilliseconds": 0, "endMilliseconds": 50, "name": "A", "app": "Zoom", "extra": true}]})");
    const auto timeline = SpeakerTimeline::fromJson(json);
    EXPECT_EQ(timeline.meetingID.uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    ASSERT_EQ(timeline.spans.size(), 2u);
    EXPECT_EQ(timeline.spans[0].name, "B");
    EXPECT_EQ(timeline.spans[0].endMilliseconds, 100);
    EXPECT_EQ(SpeakerTimeline::fromJson(timeline.toJson()), timeline);
    EXPECT_EQ(timeline.toJson()["meetingID"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

    for (const char* broken :
         {R"({"meetingID": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "spans": []})",
          R"({"version": "1", "meetingID": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "spans": []})",
          R"({"version": 1, "meetingID": "not-a-uuid", "spans": []})",
          R"({"version": 1, "meetingID": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})",
          R"({"version": 1, "meetingID": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
                 "spans": [{"startMilliseconds": 0, "endMilliseconds": 1, "name": "A"}]})",
          R"({"version": 1, "meetingID": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
                 "spans": [{"startMilliseconds": 0.5, "endMilliseconds": 1, "name": "A", "app": "Z"}]})",
          R"([])"}) {
        EXPECT_THROW(SpeakerTimeline::fromJson(nlohmann::json::parse(broken)), JSONDecodingError) << broken;
    }
}

} // namespace
} // namespace lumivane
