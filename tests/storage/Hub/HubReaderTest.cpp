#include "../StorageTestSupport.h"

#include "storage/HubItemRows.h"
#include "storage/Hub/HubContent.h"
#include "storage/Hub/HubReader.h"
#include "storage/Hub/HubTickRules.h"

#include <unicode/locid.h>

namespace lumivane::testing {
namespace {

storage::TodoItemValues todo(int item, std::string text) { return storage::TodoItemValues{0, item, std::move(text), std::nullopt}; }

class HubReaderTest : public IndexTest {
protected:
    void open(const Uuid& id, std::vector<storage::TodoItemValues> items, HubItemSource source) {
        database->withConnection([&](storage::SQLiteConnection& connection) {
            storage::transaction(connection, [&] { storage::replaceTodoRows(items, source, id, connection); });
        });
    }
    HubMeeting hubMeeting(const Uuid& id, const std::string& title, double startedAt, bool isNote = false) {
        return {id, title, Instant::fromSecondsSince1970(startedAt), isNote};
    }
};

TEST_F(HubReaderTest, ReadsToDosWithTheirOccurrencesAndTheTotal) {
    const auto older = storedMeeting(1000);
    const auto newer = storedMeeting(2000);
    std::vector<storage::TodoItemValues> many;
    for (int i = 0; i < 25; ++i) many.push_back(todo(i, "Item " + std::to_string(i)));
    open(older, many, HubItemSource::written);
    open(newer, {todo(0, "Send deck"), todo(1, "  Send deck ")}, HubItemSource::written);
    open(newer, {todo(0, "Send deck")}, HubItemSource::own);

    const std::vector<HubMeeting> meetings{hubMeeting(older, "Old", 1000), hubMeeting(newer, "New", 2000),
                                           hubMeeting(newer, "Duplicate", 2000)};
    const auto page = HubReader::page(meetings, false, *database);
    EXPECT_EQ(page.todoTotal, 28);
    ASSERT_EQ(page.todos.size(), 10U);
    EXPECT_EQ(page.todos[0].meetingTitle, "New");
    EXPECT_EQ(page.todos[0].occurrence, 0);
    EXPECT_EQ(page.todos[1].occurrence, 1);
    EXPECT_EQ(page.todos[2].row.source, HubItemSource::own);
    EXPECT_EQ(page.todos[2].occurrence, 0);
    EXPECT_EQ(page.todos[0].id(), newer.uuidString() + ".written." + std::to_string(page.todos[0].row.ordinal));
    EXPECT_EQ(page.todos[1].reference().text, "  Send deck ");
    EXPECT_EQ(HubReader::page(meetings, true, *database).todos.size(), 28U);

    const auto groups = HubContent::groups(page.todos);
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].todos.size(), 3U);
    EXPECT_EQ(groups[1].title, "Old");
}

TEST_F(HubReaderTest, EmptyOrFailingIndexReadsAsEmpty) {
    EXPECT_EQ(HubReader::page({}, false, *database), HubPageContent::empty());
    const auto id = storedMeeting();
    open(id, {todo(0, "x")}, HubItemSource::written);
    database->shutdown();
    EXPECT_EQ(HubReader::page({hubMeeting(id, "t", 1)}, false, *database), HubPageContent::empty());
}

TEST(HubDecision, TextWithoutAnchorsAndTrimmed) {
    const HubDecision decision{{Uuid::random(), 0, "  Ship it [12:30] ", std::nullopt}, "t", {}};
    EXPECT_EQ(decision.text(), "Ship it");
}

TEST(HubContent, CountsTitlesAndMoments) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    EXPECT_FALSE(HubContent::countLine(0, 0));
    EXPECT_EQ(HubContent::countLine(1, 0), "1 meeting");
    EXPECT_EQ(HubContent::countLine(0, 1), "1 note");
    EXPECT_EQ(HubContent::countLine(12, 3), "12 meetings \xC2\xB7 3 notes");
    EXPECT_EQ(HubContent::countLine(1200, 0), "1,200 meetings");
    EXPECT_FALSE(HubContent::showAllTitle(10, 10));
    EXPECT_FALSE(HubContent::showAllTitle(8, 10));
    EXPECT_EQ(HubContent::showAllTitle(25, 10), "Show all 25");
    EXPECT_EQ(HubContent::sourceLine("Untitled meeting", "Mar 3"), "Untitled \xC2\xB7 Mar 3");
    EXPECT_EQ(HubContent::sourceLine("Budget", "Mar 3"), "Budget \xC2\xB7 Mar 3");
    for (const auto& [seconds, label] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "0:00"}, {59, "0:59"}, {75, "1:15"}, {600, "10:00"}, {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}}) {
        EXPECT_EQ(HubContent::momentTitle(seconds), label);
    }
}

TEST(HubContent, OverviewPreview) {
    EXPECT_EQ(HubContent::overviewPreview("1\n2\n\n4\n5\n6"), (HubContent::OverviewPreview{"1\n2\n\n4\n5\n6", false}));
    EXPECT_EQ(HubContent::overviewPreview("1\n2\n3\n4\n5\n6\n   "), (HubContent::OverviewPreview{"1\n2\n3\n4\n5\n6", false}));
    EXPECT_TRUE(HubContent::overviewPreview("1\n2\n3\n4\n5\n6\nmore").hasMore);
    EXPECT_TRUE(HubContent::isBlank("[t=00:00:05] \n[t=00:00:09]   "));
    EXPECT_FALSE(HubContent::isBlank("[t=00:00:05] hi"));
}

TEST(HubContent, SplitsOwnerAndTimecode) {
    using S = HubContent::SplitItem;
    const std::vector<std::pair<std::string, S>> cases{
        {"Send deck (Ann) `00:01:02`", {"Send deck", "Ann", "00:01:02"}},
        {"Send deck `00:01:02` (Ann)", {"Send deck", "Ann", "00:01:02"}},
        {"Check (12:30)", {"Check (12:30)", std::nullopt, std::nullopt}},
        {"Check ()", {"Check ()", std::nullopt, std::nullopt}},
        {"Check(Ann)", {"Check(Ann)", std::nullopt, std::nullopt}},
        {"(Ann)", {"", "Ann", std::nullopt}},
        {"Plan (Bo) (Ann)", {"Plan (Bo)", "Ann", std::nullopt}},
        {"Plan `0:01:02`", {"Plan `0:01:02`", std::nullopt, std::nullopt}},
        {"Plan `00:61:02`", {"Plan `00:61:02`", std::nullopt, std::nullopt}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(HubContent::splitItem(text), expected) << text;
}

HubTodoReference reference(const std::string& text, int block, int item, int occurrence, HubItemSource source) {
    return {Uuid::random(), source, block, item, text, occurrence};
}

TEST(HubTickRules, WrittenNoteTicksTheRightItemOnly) {
    const std::string note = "## Next steps\n\n- [ ] Send deck\n- [ ] Send deck\n- [x] Call Ann\n";
    const auto second = HubTickRules::tickingWrittenNote(note, reference(" Send deck\n", 0, 1, 0, HubItemSource::written), true);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, "## Next steps\n\n- [ ] Send deck\n- [x] Send deck\n- [x] Call Ann\n");
    // No candidate at the position: the occurrence picks, limited to the last.
    EXPECT_EQ(HubTickRules::tickingWrittenNote(note, reference("Send deck", 9, 9, 5, HubItemSource::written), true), second);
    EXPECT_FALSE(HubTickRules::tickingWrittenNote(note, reference("Call Ann", 0, 2, 0, HubItemSource::written), true));
    EXPECT_EQ(HubTickRules::tickingWrittenNote(note, reference("Call Ann", 0, 2, 0, HubItemSource::written), false),
              "## Next steps\n\n- [ ] Send deck\n- [ ] Send deck\n- [ ] Call Ann\n");
    EXPECT_FALSE(HubTickRules::tickingWrittenNote(note, reference("Send slides", 0, 0, 0, HubItemSource::written), true));
}

TEST(HubTickRules, OwnNotesKeepRecordingTimesAndSkipCode) {
    const std::string stored = "[t=00:00:05] - [ ] Book room\n```\n- [ ] Send deck\n```\n- [ ] Send deck";
    const auto ticked = HubTickRules::tickingOwnNote(stored, reference("Send deck", 0, 0, 0, HubItemSource::own), true);
    ASSERT_TRUE(ticked);
    EXPECT_EQ(*ticked, "[t=00:00:05] - [ ] Book room\n```\n- [ ] Send deck\n```\n- [x] Send deck");
    EXPECT_EQ(HubTickRules::tickingOwnNote(*ticked, reference("Send deck", 0, 0, 0, HubItemSource::own), false), stored);
    EXPECT_FALSE(HubTickRules::tickingOwnNote(stored, reference("Send deck\n", 0, 0, 0, HubItemSource::own), true));
    EXPECT_EQ(HubTickWords::changedSentence(), "This to-do changed. Open the note.");
}

} // namespace
} // namespace lumivane::testing
