#include "core/Links/NoteLinks.h"

#include <gtest/gtest.h>

namespace lumivane::testing {
namespace {

const Uuid first = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const Uuid second = *Uuid::parse("0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0");

std::string meetingLink(const Uuid& id) { return LumivaneLink::meetingURL(id, std::nullopt); }

struct Found {
    int32_t location;
    int32_t length;
    std::string rawLabel;
    std::string destination;
};

std::vector<Found> found(const std::string& text, bool includeFences) {
    std::vector<Found> out;
    for (const NoteLinkRef& link : NoteLinks::links(text, includeFences))
        out.push_back({link.range.location, link.range.length, link.rawLabel, link.destination});
    return out;
}

bool operator==(const Found& a, const Found& b) {
    return a.location == b.location && a.length == b.length && a.rawLabel == b.rawLabel &&
           a.destination == b.destination;
}

std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << "{" << f.location << "+" << f.length << " [" << f.rawLabel << "](" << f.destination << ")}";
}

TEST(NoteLinksTest, FindsInlineLinksByTheirRulesInUtf16Units) {
    struct Case {
        std::string text;
        std::vector<Found> links;
    };
    const std::vector<Case> cases = {
        {"[](x)", {}},
        {"[a](b)", {{0, 6, "a", "b"}}},
        {"see [a](b) and [c d](e)!", {{4, 6, "a", "b"}, {15, 8, "c d", "e"}}},
        {"\\[a](b)", {}},
        {"[x \\] y](d)", {{0, 11, "x \\] y", "d"}}},
        {"[a [b](c)", {{0, 9, "a [b", "c"}}},
        {"[a](b \"Title\")", {{0, 14, "a", "b"}}},
        {"[a](b  'it''s' )", {}},
        {"[a](b 'Title' )", {{0, 15, "a", "b"}}},
        {"[a](b \"\")", {{0, 9, "a", "b"}}},
        {"[a](b \"Title)", {}},
        {"[a](b word)", {}},
        {"[a](b(c))", {}},
        {"[a] (b)", {}},
        {"[a](b", {}},
        {"[a\nb](c)", {}},
        {"[a](b\n)", {}},
        {"[a](b\r)", {}},
        // A character outside the basic plane is two units.
        {"\xF0\x9F\x98\x80 [\xF0\x9F\x98\x80 x](y)", {{3, 9, "\xF0\x9F\x98\x80 x", "y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(found(c.text, true), c.links);
    }
}

TEST(NoteLinksTest, FencedCodeIsSkippedOnlyWhenAsked) {
    const std::string text = "[a](1)\n```swift\n[b](2)\n~~~\n[c](3)\n    ```\n[d](4)\n  ~~~~\n[e](5)\n~~~";
    std::vector<std::string> withFences, withoutFences;
    for (const auto& link : NoteLinks::links(text, true)) withFences.push_back(link.destination);
    for (const auto& link : NoteLinks::links(text, false)) withoutFences.push_back(link.destination);
    EXPECT_EQ(withFences, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // Backquotes opened, tildes closed; four spaces make no fence; two spaces before tildes do.
    EXPECT_EQ(withoutFences, (std::vector<std::string>{"1", "3", "4"}));
}

TEST(NoteLinksTest, CarriageReturnBreaksCountAsOneBreakAndShiftPositions) {
    const auto lf = NoteLinks::links("x\n[a](b)\n```\n[c](d)\n```\n[e](f)", false);
    const auto crlf = NoteLinks::links("x\r\n[a](b)\r\n```\r\n[c](d)\r\n```\r\n[e](f)", false);
    ASSERT_EQ(lf.size(), 2u);
    ASSERT_EQ(crlf.size(), 2u);
    EXPECT_EQ(crlf[0].range.location, lf[0].range.location + 1);
    EXPECT_EQ(crlf[1].range.location, lf[1].range.location + 5);
    EXPECT_EQ(crlf[1].destination, "f");
}

TEST(NoteLinksTest, MeetingTargetsListLinkedMeetingsInOrderWithWholeSeconds) {
    const std::string text =
        "[Budget](" + LumivaneLink::meetingURL(first, std::nullopt) + ") then " +
        "[at a moment](lumivane://meeting/" + second.lowercased() + "?t=0:01:30.5) " +
        "[transcript](lumivane://meeting/" + first.uuidString() + "/transcript?t=3) " +
        "[ask](lumivane://ask?meeting=" + second.uuidString() + ") [ask all](lumivane://ask) " +
        "[folder](lumivane://folder/" + first.uuidString() + ") [web](https://example.com/" + first.uuidString() +
        ") [stop](lumivane://record/stop?meeting=" + first.uuidString() + ") [broken](lumivane://meeting/nope)\n" +
        "```\n[in code](" + meetingLink(second) + ")\n```\n" + "[Budget again](" + meetingLink(first) + ")";
    EXPECT_EQ(NoteLinks::meetingTargets(text), (std::vector<NoteLinkTarget>{{first, std::nullopt},
                                                                            {second, 90},
                                                                            {first, 3},
                                                                            {second, std::nullopt},
                                                                            {first, std::nullopt}}));
    EXPECT_TRUE(NoteLinks::meetingTargets("").empty());
}

TEST(NoteLinksTest, LabelsEscapedAndUnescapedRoundTrip) {
    for (const std::string label : {"Plain title", "Review [draft] \\ notes", "ends with \\", "\\[already\\]",
                                    "emoji \xF0\x9F\x98\x80 ]["}) {
        SCOPED_TRACE(label);
        const std::string written = NoteLinks::markdown(label, meetingLink(first));
        const auto links = NoteLinks::links("before " + written + " after", false);
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].label(), label);
        EXPECT_EQ(links[0].destination, meetingLink(first));
        EXPECT_EQ(links[0].target(), LumivaneLink::meeting(first));
        EXPECT_EQ(NoteLinks::markdown(links[0].label(), links[0].destination), written);
    }
    EXPECT_EQ(NoteLinks::markdown("two\nlines\r\nhere", "d"), "[two lines  here](d)");
    EXPECT_EQ(NoteLinks::unescapedLabel("a\\]b\\[c\\\\d\\ne\\"), "a]b[c\\d\\ne\\");
}

TEST(NoteLinksTest, PlainTextShowsLabelsAndLeavesTextWithoutLinksAlone) {
    EXPECT_EQ(NoteLinks::plainText("no links [here] (at all)"), "no links [here] (at all)");
    EXPECT_EQ(NoteLinks::plainText("See [Budget \\[v2\\]](" + meetingLink(first) + " \"t\") and ```[x](y)```"),
              "See Budget [v2] and ```x```");
    EXPECT_EQ(NoteLinks::plainText("\xF0\x9F\x98\x80[a](b)\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80" "a\xF0\x9F\x98\x80");
}

} // namespace
} // namespace lumivane::testing
