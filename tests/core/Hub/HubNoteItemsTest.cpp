#include "core/Hub/HubNoteItems.h"
#include "core/Hub/NoteTodoTick.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(HubNoteItems, ReadsToDosAndDecisionsButNotTheFoldedTranscript)
{
    const std::string note = "# Weekly\n\n## Action items\n- [ ] Call back 12:34\n- [x] Send deck\n- [ ]   \n"
                             "- [ ] 12:34\n\n## decisions\n- Ship on Friday (1:02:03)\n- 12:34\n\n"
                             "<details>\n<summary>Full transcript (verbatim)</summary>\n\n- [ ] Not a to-do\n"
                             "## Decisions\n- Not a decision\n</details>\n";
    const auto open = HubNoteItems::openTodosInWrittenNote(note);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].text, "Call back 12:34");
    EXPECT_EQ(open[0].seconds, 754);
    EXPECT_EQ(HubNoteItems::displayText(open[0].text), "Call back");
    EXPECT_EQ(open[1].text, "12:34") << "to-dos are not anchor-stripped for the emptiness test";

    const auto done = HubNoteItems::doneTodosInWrittenNote(note);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].text, "Send deck");
    EXPECT_EQ(done[0].seconds, std::nullopt);

    const auto decisions = HubNoteItems::decisionsInWrittenNote(note);
    ASSERT_EQ(decisions.size(), 1u) << "a bullet that is only a time is dropped";
    EXPECT_EQ(decisions[0], (HubDecisionItem{"Ship on Friday (1:02:03)", 3723}));

    EXPECT_TRUE(HubNoteItems::decisionsInWrittenNote("## Decision\n- Not counted\n").empty());
    EXPECT_EQ(HubNoteItems::readableWrittenNote("Body\n- [ ] a\n<summary>Full transcript (verbatim)</summary>\n- [ ] b"),
              "Body\n- [ ] a");
}

TEST(HubNoteItems, CapsListsButNotCounts)
{
    std::string open;
    std::string done;
    for (int i = 0; i < 250; ++i) {
        open += "- [ ] task " + std::to_string(i) + "\n";
        done += "- [x] task " + std::to_string(i) + "\n";
    }
    const auto items = HubNoteItems::openTodosInOwnNote(open);
    ASSERT_EQ(items.size(), 200u);
    EXPECT_EQ(items.back().text, "task 199");
    EXPECT_EQ(HubNoteItems::doneTodosInOwnNote(done).size(), 200u);
    EXPECT_EQ(HubNoteItems::doneTodoCountInOwnNote(done), 250u);
}

TEST(NoteTodoTick, FindsTheWantedOccurrenceOutsideCode)
{
    const std::string note = "- [ ] Buy milk\n- [x] Buy milk\n```\n- [ ] Buy milk\n```\n  - [ ] Buy milk  \ntext";
    EXPECT_EQ(NoteTodoTick::line("Buy milk", false, 0, note), 0);
    EXPECT_EQ(NoteTodoTick::line(" Buy milk", false, 1, note), 5);
    EXPECT_EQ(NoteTodoTick::line("Buy milk", false, 5, note), 5);
    EXPECT_EQ(NoteTodoTick::line("Buy milk", false, -1, note), 0);
    EXPECT_EQ(NoteTodoTick::line("Buy milk", true, 0, note), 1);
    EXPECT_EQ(NoteTodoTick::line("Buy bread", false, 0, note), std::nullopt);
}

TEST(NoteTodoTick, TicksByChangingOneCharacter)
{
    using T = NoteTodoTick::Toggled;
    EXPECT_EQ(NoteTodoTick::toggling(0, "a", "- [ ] a\nb"), (T{"- [x] a\nb", true}));
    EXPECT_EQ(NoteTodoTick::toggling(0, "b", "- [ ] a\nb"), std::nullopt);
    EXPECT_EQ(NoteTodoTick::toggling(0, "a", "- a\nb"), std::nullopt);
    EXPECT_EQ(NoteTodoTick::toggling(0, "a", "  * [X] a"), (T{"  * [ ] a", false}));
    EXPECT_EQ(NoteTodoTick::toggling(2, "a", "x"), std::nullopt);
    EXPECT_EQ(NoteTodoTick::toggling(1, "a", "```\n- [ ] a\n```"), std::nullopt) << "inside code";
    EXPECT_EQ(NoteTodoTick::toggling("é", false, 1, "- [ ] é\r\n😀\n- [ ] é"), (T{"- [ ] é\r\n😀\n- [x] é", true}));
}

} // namespace
} // namespace lumivane
