#include "core/Links/NoteLinks.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Notes/NoteListing.h"
#include "core/Notes/NoteTitle.h"

#include <gtest/gtest.h>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace lumivane {
namespace {

std::string repeated(char c, int count) { return std::string(static_cast<size_t>(count), c); }

TEST(NoteTitle, CleansOneLine)
{
    struct Case {
        std::string line;
        std::optional<std::string> title;
    };
    const std::vector<Case> cases{
        {"", std::nullopt},
        {"   \t ", std::nullopt},
        {"-", std::nullopt},
        {"###", std::nullopt},
        {"- [ ]", std::nullopt},
        {">", std::nullopt},
        {"## Weekly   sync", "Weekly sync"},
        {"- [x] Send the deck", "Send the deck"},
        {"> 1. Quoted item", "Quoted item"},
        {"12345. Not a list", "12345. Not a list"},
        {"-no space", "-no space"},
        {"# - Still a bullet", "- Still a bullet"},
        {"[t=00:01:02] Marked moment", std::nullopt},
        {"[t=00:01:02]   spaced    words ", "spaced words"},
        {"- Marked moment", "Marked moment"},
        {"See [the plan](lumivane://meeting/1) today", "See the plan today"},
        {"\t [t=00:00:05.250] ## Heading", "Heading"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoteTitle::clean(c.line), c.title) << c.line;
    }
}

TEST(NoteTitle, CutsLongLinesAtAWord)
{
    const auto at60 = repeated('a', 60) + " " + repeated('b', 39);
    EXPECT_EQ(NoteTitle::clean(at60), repeated('a', 60));
    const auto at30 = repeated('a', 30) + " " + repeated('b', 69);
    EXPECT_EQ(NoteTitle::clean(at30), at30.substr(0, 80));
    EXPECT_EQ(NoteTitle::clean(repeated('c', 100)), repeated('c', 80));
    EXPECT_EQ(NoteTitle::clean(repeated('d', 80)), repeated('d', 80));
    EXPECT_EQ(NoteTitle::clean(repeated('e', 81)), repeated('e', 80));
    // Characters are user-perceived: 81 accented letters written with combining marks are cut to 80.
    std::string combining;
    for (int i = 0; i < 81; ++i) {
        combining += "e\xCC\x81";
    }
    EXPECT_EQ(NoteTitle::clean(combining)->size(), 80u * 3);

    EXPECT_EQ(NoteTitle::fromText("\n  \n- [ ]\r\n# Plan\rmore"), "Plan");
    EXPECT_EQ(NoteTitle::fromText("---\n***"), std::nullopt);
}

TEST(NoteLinks, ReadsLinksLineByLine)
{
    const auto found = NoteLinks::links("a [x\\]y](http://e.com \"t\") [no] (x)\n```\n[in](f)\n```", false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rawLabel, "x\\]y");
    EXPECT_EQ(found[0].destination, "http://e.com");
    EXPECT_EQ(found[0].range, (NoteTextRange{2, 24}));
    EXPECT_EQ(NoteLinks::links("```\n[in](f)\n```", true).size(), 1u);
    EXPECT_TRUE(NoteLinks::links("[a](b c)", false).empty());
    EXPECT_TRUE(NoteLinks::links("[a](b(c)", false).empty());
    EXPECT_TRUE(NoteLinks::links("[a]\n(b)", false).empty());
    EXPECT_EQ(NoteLinks::plainText("é [a\\[b](x) z"), "é a[b z");
    EXPECT_EQ(NoteLinks::links(NoteLinks::markdown("a]b\nc", "lumivane://m"), false)[0].rawLabel, "a\\]b c");
}

MeetingMetadata freeNote(std::string title)
{
    MeetingMetadata record(Uuid::random(), std::move(title), Instant::fromSecondsSince1970(1000), std::nullopt,
                           MeetingStatus::ready, "general", MeetingCaptureMode::conversation);
    record.kind = "note";
    return record;
}

TEST(NoteListing, RowsTakeTitleAndSnippetFromTheText)
{
    const Instant edited = Instant::fromSecondsSince1970(5000);
    const NoteListEntry automatic(freeNote("Untitled"), "# Budget\n\n- Ask Ana about Q3", edited, false);
    EXPECT_EQ(automatic.title, "Budget");
    EXPECT_EQ(automatic.snippet, "Ask Ana about Q3");
    EXPECT_EQ(automatic.createdAt, Instant::fromSecondsSince1970(1000));

    auto owned = freeNote("Untitled");
    owned.titleIsUserOwned = true;
    EXPECT_EQ(NoteListEntry(owned, "Body", edited, false).title, "Untitled");

    auto protectedNote = freeNote("Meeting");
    protectedNote.requirements = {"sealed-folder/1"};
    const NoteListEntry sealed(protectedNote, "secret words", edited, false);
    EXPECT_EQ(sealed.title, "Untitled");
    EXPECT_EQ(sealed.snippet, "");
    EXPECT_TRUE(sealed.hasProtectedText);
    EXPECT_TRUE(sealed.isSealedItem);
    EXPECT_TRUE(NoteListing::filtered({sealed}, "secret").empty());
    EXPECT_EQ(NoteListing::filtered({sealed}, "untitled").size(), 1u);

    EXPECT_EQ(NoteListing::snippet("Budget", "Budget"), "");
    const auto longFirst = repeated('a', 60) + " " + repeated('b', 39);
    EXPECT_EQ(NoteListing::snippet(longFirst + "\nSecond line", repeated('a', 60)), "Second line");
    EXPECT_EQ(NoteListing::snippet(repeated('x', 4000) + "\nlate", "t"), repeated('x', 80));
    EXPECT_EQ(NoteListing::snippet(repeated('\n', 4000) + "late", "t"), "");
}

TEST(NoteListing, SearchesEveryWordFoldedAndSortsPinnedFirst)
{
    const auto id = [](int n) {
        return *Uuid::parse("00000000-0000-4000-8000-00000000000" + std::to_string(n));
    };
    const auto at = [](double s) { return Instant::fromSecondsSince1970(s); };
    const NoteListEntry cafe(id(1), "Café plans", "with Zoë", at(100), std::nullopt, std::nullopt, false);
    const NoteListEntry other(id(2), "Other", "cafe only", at(100), std::nullopt, std::nullopt, false);
    const NoteListEntry pinnedOld(id(3), "Pinned", "old", at(1), at(50), std::nullopt, false);
    const NoteListEntry pinnedSame(id(4), "Pinned too", "newer edit", at(2), at(50), std::nullopt, false);
    const NoteListEntry hidden(id(5), "Far", repeated('x', 60000) + " needle", at(3), std::nullopt, std::nullopt, false);

    EXPECT_EQ(NoteListing::filtered({cafe, other}, "ZOE CAFE").size(), 1u);
    EXPECT_EQ(NoteListing::filtered({cafe, other}, "zoe cafe")[0].id, id(1));
    EXPECT_TRUE(NoteListing::filtered({hidden}, "needle").empty());
    EXPECT_TRUE(NoteListing::filtered({}, "x").empty());

    const auto order = NoteListing::filtered({other, cafe, pinnedOld, pinnedSame, hidden}, "   ");
    std::vector<Uuid> ids;
    for (const auto& entry : order) {
        ids.push_back(entry.id);
    }
    EXPECT_EQ(ids, (std::vector<Uuid>{id(4), id(3), id(1), id(2), id(5)}));
}

TEST(NoteListing, EditedLabelsFollowCalendarDays)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone("UTC"), icu::Locale("en_US"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    const icu::Locale locale("en_US");
    // 2026-03-10 00:10 UTC.
    const Instant now = Instant::fromSecondsSince1970(1773101400);
    struct Case {
        double secondsAgo;
        std::string label;
    };
    const std::vector<Case> cases{
        {-30, "Edited just now"},
        {59, "Edited just now"},
        {61, "Edited 1 min ago"},
        {40 * 60, "Edited 40 min ago"},
        {70 * 60, "Edited yesterday"},
        {3 * 86400, "Edited Mar 7"},
        {2 * 365 * 86400, "Edited Mar 10, 2024"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoteListing::editedLabel(now - c.secondsAgo, now, calendar, locale), c.label) << c.secondsAgo;
    }
    const Instant noon = Instant::fromSecondsSince1970(1773144000); // 12:00 the same day
    EXPECT_EQ(NoteListing::editedLabel(noon - 3599, noon, calendar, locale), "Edited 59 min ago");
    EXPECT_EQ(NoteListing::editedLine(noon - 2 * 3600 - 5, noon, calendar, locale), "2 hr ago");
    EXPECT_EQ(NoteListing::editedLine(now - 70 * 60, now, calendar, locale), "Yesterday");
}

} // namespace
} // namespace lumivane
