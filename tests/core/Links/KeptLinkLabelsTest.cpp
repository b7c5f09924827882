#include "core/Links/KeptLinkLabels.h"

#include "core/Links/LumivaneLink.h"

#include "../KeepOnDevice/KeepOnDeviceTestSupport.h"

#include <gtest/gtest.h>

namespace lumivane::testing {
namespace {

const Uuid kept = meetingID(1);
const Uuid open = meetingID(2);

std::string link(const Uuid& id) { return LumivaneLink::meetingURL(id, std::nullopt); }

TEST(KeptLinkLabelsTest, OnlyLinksToKeptMeetingsLoseTheirLabelsAndDestinationsStayExact) {
    const std::string text = "Before [Board review](" + link(kept) + " \"Q3\") and [Standup](" + link(open) +
                             " \"daily\")\n```\n[Board prep](lumivane://meeting/" + kept.lowercased() +
                             "/transcript?t=9)\n```\n[Site](https://example.com/" + kept.uuidString() + ")";
    std::vector<Uuid> asked;
    const std::string redacted = KeptLinkLabels::redact(text, [&](const Uuid& id) {
        asked.push_back(id);
        return id == kept;
    });
    EXPECT_EQ(redacted, "Before [A meeting](" + link(kept) + ") and [Standup](" + link(open) +
                            " \"daily\")\n```\n[A meeting](lumivane://meeting/" + kept.lowercased() +
                            "/transcript?t=9)\n```\n[Site](https://example.com/" + kept.uuidString() + ")");
    EXPECT_EQ(asked, (std::vector<Uuid>{kept, open, kept}));
}

TEST(KeptLinkLabelsTest, TextWithNothingToHideComesBackAsItWas) {
    const auto never = [](const Uuid&) { return false; };
    for (const std::string& text : std::vector<std::string>{"no links at all", "[web](https://example.com) [folder](lumivane://folder/" +
                                                          kept.uuidString() + ") [search](lumivane://search?q=x)",
                                   "[open](" + link(open) + " 'kept title')"}) {
        EXPECT_EQ(KeptLinkLabels::redact(text, never), text);
    }
}

TEST(KeptLinkLabelsTest, TheOwnSchemeThatDoesNotReadIsHiddenAndOtherDestinationsNever) {
    const auto never = [](const Uuid&) { return false; };
    for (const std::string& destination : std::vector<std::string>{"lumivane://meeting/not-an-id", "LUMIVANE://meeting/" + kept.uuidString() + "?t=999999", "Lumivane:x"}) {
        SCOPED_TRACE(destination);
        EXPECT_TRUE(KeptLinkLabels::mustHideLabel(destination, never));
        EXPECT_EQ(KeptLinkLabels::redact("[Secret](" + destination + ")", never), "[A meeting](" + destination + ")");
    }
    const auto always = [](const Uuid&) { return true; };
    for (const std::string& destination : std::vector<std::string>{"https://example.com/meeting/" + kept.uuidString(), "mailto:a@example.com", "lumivane://record",
          "lumivane://ask", "lumivane://debug/library"}) {
        SCOPED_TRACE(destination);
        EXPECT_FALSE(KeptLinkLabels::mustHideLabel(destination, always));
    }
    EXPECT_TRUE(KeptLinkLabels::mustHideLabel("lumivane://ask?meeting=" + kept.uuidString(), always));
}

TEST(KeptLinkLabelsTest, ALookupThatCannotAnswerCountsAsKept) {
    FakeKeptLookup library;
    library.known = {open};
    const std::string text = "[Unknown](" + link(kept) + ") [Open](" + link(open) + ")";
    EXPECT_EQ(KeptLinkLabels::redact(text, library), "[A meeting](" + link(kept) + ") [Open](" + link(open) + ")");
}

TEST(KeptLinkLabelsTest, LabelsComeBackFromTheFirstSourceLinkWithTheSameDestination) {
    const std::string source = "[Board \\[Q3\\] review](" + link(kept) + ") [Other title](" + link(kept) + ")";
    const std::string returned = "Tidied: [A meeting](" + link(kept) + " \"x\") [a meeting](" + link(kept) +
                                 ") [A meeting](" + link(open) + ") [Renamed](" + link(kept) + ")";
    EXPECT_EQ(KeptLinkLabels::restoreLabels(returned, source),
              "Tidied: [Board \\[Q3\\] review](" + link(kept) + ") [a meeting](" + link(kept) + ") [A meeting](" +
                  link(open) + ") [Renamed](" + link(kept) + ")");
    EXPECT_EQ(KeptLinkLabels::restoreLabels("nothing to restore", source), "nothing to restore");
}

TEST(KeptLinkLabelsTest, RedactingThenRestoringGivesTheNoteBack) {
    const std::string note = "\xF0\x9F\x93\x85 [Board \xE2\x80\x94 review](" + link(kept) + ") and [Standup](" +
                             link(open) + ")";
    const std::string redacted = KeptLinkLabels::redact(note, [](const Uuid& id) { return id == kept; });
    EXPECT_EQ(redacted.find("Board"), std::string::npos);
    EXPECT_EQ(KeptLinkLabels::restoreLabels(redacted, note), note);
}

} // namespace
} // namespace lumivane::testing
