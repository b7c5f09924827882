#include "core/Transcripts/MarkedMoments.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumivane {
namespace {

TranscriptSegment line(std::int64_t start, std::int64_t end, std::string speaker, std::string text) {
    return TranscriptSegment::make(start, end, AudioChannel::microphone, std::move(speaker), std::move(text));
}

RawNote mark(std::int64_t milliseconds) {
    return {milliseconds, MarkedMoments::markText, true};
}

std::string repeated(const std::string& word, int count, const std::string& separator) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? separator : "") + word;
    return text;
}

const TranscriptDocument transcript(Uuid::random(), {line(0, 5000, "Ana", "Let's meet at 10:30 on `Friday`"),
                                                     line(20000, 24000, "Ben", "> - Quoted: the plan"),
                                                     line(40000, 41000, "Cy", "[BLANK_AUDIO]"),
                                                     line(60000, 70000, "Dee", repeated("alpha", 50, " "))});

TEST(MarkedMoments, AppendsOneQuotedLinePerMarkedSecond) {
    const std::string section = "## Moments you marked\n\n";
    const std::string friday = "Let's meet at 10.30 on 'Friday'";
    struct Case {
        const char* name;
        std::string note;
        std::vector<RawNote> marks;
        std::string expected;
    };
    const Case cases[] = {
        {"no marks leave the note, old section and all",
         "## Plan\n- a\n\n" + section + "- x `00:00:01`\n",
         {},
         "## Plan\n- a\n\n" + section + "- x `00:00:01`\n"},
        {"one line per second; 1999 and 2000 ms differ",
         "## Plan\n- a `00:00:01`\n\n",
         {mark(1200), mark(1800), mark(1999), mark(2000)},
         "## Plan\n- a `00:00:01`\n\n" + section + "- " + friday + " `00:00:01`\n- " + friday +
             " `00:00:02`\n"},
        {"Markdown marks stripped; non-speech and silence give the bare mark",
         "",
         {mark(21000), mark(40500)},
         section + "- Quoted: the plan `00:00:21`\n- Marked moment `00:00:40`\n"},
        {"8 s after a line's end it is no longer near",
         "  \n\n",
         {mark(12999), mark(13000)},
         section + "- " + friday + " `00:00:12`\n- Quoted: the plan `00:00:13`\n"},
        {"an old section is replaced and what follows it kept",
         "## Plan\n- a\n\n" + section + "- old `00:09:00`\n\n## Next\n- b\n",
         {mark(1200)},
         "## Plan\n- a\n\n## Next\n- b\n\n" + section + "- " + friday + " `00:00:01`\n"},
        {"a long quote ends at a space within 220 characters",
         "Note",
         {mark(61000)},
         "Note\n\n" + section + "- " + repeated("alpha", 36, " ") + "... `00:01:01`\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkedMoments::appending(c.note, c.marks, transcript), c.expected) << c.name;
}

TEST(MarkedMoments, QuoteWithoutSpacesIsCutAtTheLimit) {
    const std::string unbroken(300, 'x');
    EXPECT_EQ(MarkedMoments::quote(500, {line(0, 1000, "A", unbroken)}), std::string(220, 'x') + "...");
    EXPECT_EQ(MarkedMoments::quote(500, {line(0, 1000, "A", "- `#`")}), "Marked moment");
    EXPECT_EQ(MarkedMoments::quote(500, {line(0, 1000, "A", "1:2:3 and 12:34")}), "1.2:3 and 12.34");
    EXPECT_EQ(MarkedMoments::quote(500, {}), std::nullopt);
}

TEST(MarkedMoments, SplitsMarksFromTypedLinesAndRemovesTheSection) {
    const std::vector<RawNote> notes = {{5000, "Typed", true},
                                        mark(9000),
                                        {0, "Marked moment", false},
                                        mark(3000),
                                        {7000, "marked moment", true}};
    const auto split = MarkedMoments::split(notes);
    EXPECT_EQ(split.marks, (std::vector<RawNote>{mark(3000), mark(9000)}));
    EXPECT_EQ(split.typed, (std::vector<RawNote>{notes[0], notes[2], notes[4]}));

    EXPECT_EQ(MarkedMoments::removingSection("- x `00:00:01`\n"), "- x `00:00:01`\n");
    EXPECT_EQ(MarkedMoments::removingSection("A\n  ## Moments you marked \n- x\n### Sub\n- y\n## B\nz"),
              "A\n## B\nz");
}

} // namespace
} // namespace lumivane
