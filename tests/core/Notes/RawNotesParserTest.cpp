#include "core/Notes/RawNotesParser.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(RawNotesParser, ReadsEachLineForm) {
    struct Case {
        const char* line;
        std::optional<RawNote> note;
    };
    const Case cases[] = {
        {"[t=00:01:02] Budget approved", RawNote{62'000, "Budget approved", true}},
        {"- [00:01:02]   Budget approved", RawNote{62'000, "Budget approved", true}},
        {"[t=00:00:05.250] intro", RawNote{5250, "intro", true}},
        {"[t=00:00:05,250] intro", RawNote{5250, "intro", true}},
        {"[t=100:00:00] x", RawNote{360'000'000, "x", true}},
        {"[1:02] intro", RawNote{0, "[1:02] intro", false}},
        {"[t=00:61:00] intro", RawNote{0, "[t=00:61:00] intro", false}},
        {"[T=00:00:05] intro", RawNote{0, "[T=00:00:05] intro", false}},
        {"+ [t=00:00:10] intro", RawNote{0, "+ [t=00:00:10] intro", false}},
        {"[t=00:00:10]", RawNote{0, "[t=00:00:10]", false}},
        {"  - buy milk  ", RawNote{0, "- buy milk", false}},
        {"- [ ] call the bank", RawNote{0, "- [ ] call the bank", false}},
        {"-", std::nullopt}, {"+", std::nullopt}, {"- [ ]", std::nullopt}, {"* [x]", std::nullopt},
        {"+[X]", std::nullopt}, {"- []", std::nullopt}, {"   ", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RawNotesParser::parseLine(c.line), c.note) << c.line;
}

TEST(RawNotesParser, EveryKindOfLineBreakEndsALine) {
    const auto notes = RawNotesParser::parse("[t=00:00:01] a\r\nb\rc\n\n-\nd\n");
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0], (RawNote{1000, "a", true}));
    EXPECT_EQ(notes[3].text, "d");
}

} // namespace
} // namespace lumivane
