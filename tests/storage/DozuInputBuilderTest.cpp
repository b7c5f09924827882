#include "storage/DozuInputBuilder.h"

#include "StorageTestSupport.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(DozuInputBuilder, ShowsFinishedMeetingsThatAreNotWaitingForTheKeepDecision) {
    MeetingMetadata meeting(Uuid::random(), "t", Instant(), std::nullopt, MeetingStatus::ready, "general",
                            MeetingCaptureMode::conversation);
    for (const auto& [status, shown] : {std::pair{MeetingStatus::recording, false}, std::pair{MeetingStatus::paused, false},
                                        std::pair{MeetingStatus::captured, true}, std::pair{MeetingStatus::processing, true},
                                        std::pair{MeetingStatus::ready, true}, std::pair{MeetingStatus::failed, true}}) {
        meeting.status = status;
        EXPECT_EQ(DozuInputBuilder::isShown(meeting), shown) << rawValue(status);
    }
    meeting.awaitingKeep = true;
    EXPECT_FALSE(DozuInputBuilder::isShown(meeting));
    meeting.awaitingKeep = false;
    meeting.keepOnDevice = true;
    EXPECT_TRUE(DozuInputBuilder::isShown(meeting));
}

TEST(DozuInputBuilder, LocalDaysFollowTheTimeZone) {
    // 23:30 UTC on 31 March 2025.
    const Instant lateEvening = Instant::fromSecondsSince1970(1743463800);
    EXPECT_EQ(DozuInputBuilder::localDay(lateEvening, "UTC"), "2025-03-31");
    EXPECT_EQ(DozuInputBuilder::localDay(lateEvening, "Etc/GMT-2"), "2025-04-01"); // two hours ahead
    EXPECT_EQ(DozuInputBuilder::localDay(lateEvening, "America/New_York"), "2025-03-31");
    EXPECT_EQ(DozuInputBuilder::localDay(Instant::fromSecondsSince1970(-1), "UTC"), "1969-12-31");
    EXPECT_EQ(DozuInputBuilder::localDay(Instant::fromSecondsSince1970(-62135596800.0), "UTC"), "0001-01-01");
}

TEST(DozuInputBuilder, MillisecondsRoundDown) {
    EXPECT_EQ(DozuInputBuilder::milliseconds(Instant::fromSecondsSince1970(1.0009)), 1000);
    EXPECT_EQ(DozuInputBuilder::milliseconds(Instant::fromSecondsSince1970(-0.0001)), -1);
}

} // namespace
} // namespace lumivane

namespace lumivane::testing {
namespace {

using FillingTest = IndexTest;

DozuInput::Item item(const std::string& id, const std::string& day) {
    DozuInput::Item item;
    item.id = id;
    item.localDay = day;
    return item;
}

TEST_F(FillingTest, FillsTheTicksOfTheMonthsItemsOnlyAndOnlyWithoutATickList) {
    const Uuid march = storedMeeting();
    const Uuid empty = storedMeeting();
    database->saveEnhancedNotes("## Action items\n\n- [x] One\n- [x] Two\n- [ ] Open\n", march, Instant());
    database->replaceRawNotes({RawNote{0, "- [x] Mine", true}, RawNote{1, "- [ ] Not yet", true}}, march);
    DozuInput input(0, "2025-03-31", "UTC", {}, {},
                    {item(march.lowercased(), "2025-03-02"), item(empty.lowercased(), "2025-03-31"),
                     item(Uuid::random().lowercased(), "2025-04-01"), item("not-a-uuid", "2025-03-05"),
                     item(Uuid::random().lowercased(), "2025-03")},
                    {}, {}, {}, {}, std::nullopt);
    const DozuInput filled = DozuInputBuilder::fillingTodosDone(input, "2025-03", *database);
    EXPECT_EQ(filled.items[0].todosDone, 3);
    EXPECT_EQ(filled.items[1].todosDone, 0);
    EXPECT_FALSE(filled.items[2].todosDone);
    EXPECT_FALSE(filled.items[3].todosDone);
    EXPECT_FALSE(filled.items[4].todosDone);
    EXPECT_FALSE(filled.ticked);

    input.ticked = std::vector<DozuInput::Ticked>{};
    EXPECT_EQ(DozuInputBuilder::fillingTodosDone(input, "2025-03", *database), input);

    input.ticked.reset();
    side.reset();
    database->shutdown(); // failed reads count as none
    EXPECT_EQ(DozuInputBuilder::fillingTodosDone(input, "2025-03", *database).items[0].todosDone, 0);
}

} // namespace
} // namespace lumivane::testing
