#include "core/Processing/LocalSmartSummaryBuilder.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

MeetingMetadata meeting(const std::string& title) {
    MeetingMetadata m;
    m.title = title;
    return m;
}

TranscriptSegment said(int64_t start, int64_t end, const std::string& text, AudioChannel channel = AudioChannel::microphone) {
    return TranscriptSegment::make(start, end, channel, std::nullopt, text);
}

TranscriptDocument transcript(std::vector<TranscriptSegment> segments) { return TranscriptDocument(Uuid::random(), std::move(segments)); }

const LocalSmartSummaryBuilder builder;

TEST(LocalSmartSummaryBuilder, AnEmptyMeetingSaysSo) {
    EXPECT_EQ(builder.build(meeting("Untitled"), transcript({}), {}),
              "## Highlights from the transcript\n\nThe transcript did not contain enough clear speech to extract highlights.\n");
    EXPECT_EQ(builder.build(meeting("Budget\nreview"), transcript({}), {}),
              "# Budget review\n\n## Highlights from the transcript\n\n"
              "The transcript did not contain enough clear speech to extract highlights.\n");
}

TEST(LocalSmartSummaryBuilder, WritesDecisionsActionsAndTypedNotesInTimeOrder) {
    const auto note = builder.build(
        meeting("Launch planning"),
        transcript({
            said(1000, 5000, "Well, I mean, we agreed that the launch moves to the second week of the quarter."),
            said(6000, 9000, "So um yeah like I mean you know it is okay right."),
            said(20000, 26000, "I will send the revised launch checklist to the whole team by Friday morning.", AudioChannel::system),
            said(30000, 34000, "[laughter]", AudioChannel::system),
        }),
        {RawNote{20000, "Check the launch budget", true}, RawNote{0, "Ask finance\nabout Q3", false},
         RawNote{3'723'000, "wrap up", true}, RawNote{0, "   ", false}});
    EXPECT_EQ(note,
              "# Launch planning\n\n"
              "## Highlights from the transcript\n\n"
              "- We agreed that the launch moves to the second week of the quarter. `00:00:01`\n"
              "- I will send the revised launch checklist to the whole team by Friday morning. `00:00:20`\n"
              "- **Check the launch budget** `00:00:20`\n"
              "- **wrap up** `01:02:03`\n\n"
              "## Your notes\n\n"
              "- Ask finance about Q3\n");
}

TEST(LocalSmartSummaryBuilder, SentencesThatFailTheTestsNeverAppear) {
    const char* weak[] = {
        "We will ship the thing now.",                                                  // 6 words
        "We will ship it all to them now ok.",                                          // under 40 characters
        "We will ship the new firmware to all the customers next week",                 // no end mark
        "So um yeah like I mean you know it is okay right.",                            // too few content words
        "The blue elephant quietly wandered across the dusty road toward home.",        // no common verb
    };
    for (const char* sentence : weak) {
        const auto note = builder.build(meeting("Untitled"), transcript({said(0, 1000, sentence)}), {});
        EXPECT_NE(note.find("did not contain enough clear speech"), std::string::npos) << sentence;
    }
}

TEST(LocalSmartSummaryBuilder, PausesAndChannelChangesCloseOpenText) {
    const auto split = builder.build(meeting("Untitled"),
                                     transcript({said(0, 1000, "We will review the new onboarding flow with"),
                                                 said(10000, 12000, "the design team before the end of the month.")}),
                                     {});
    EXPECT_NE(split.find("did not contain enough clear speech"), std::string::npos);
    const auto joined = builder.build(meeting("Untitled"),
                                      transcript({said(0, 1000, "We will review the new onboarding flow with"),
                                                  said(4000, 6000, "the design team before the end of the month.")}),
                                      {});
    EXPECT_NE(joined.find("- We will review the new onboarding flow with the design team before the end of the month. `00:00:00`"),
              std::string::npos);
    const auto decimals = builder.build(
        meeting("Untitled"), transcript({said(0, 1000, "The price rose to 3.5 percent and we need to check the margins again.")}), {});
    EXPECT_NE(decimals.find("The price rose to 3.5 percent and we need to check the margins again."), std::string::npos);
}

TEST(LocalSmartSummaryBuilder, DuplicatesAndLimits) {
    std::vector<TranscriptSegment> segments;
    const char* actions[] = {
        "I will send the signed contract to the legal department this afternoon.",
        "I will send the signed contract to the legal department this afternoon!",
        "We need to schedule the quarterly review with every regional manager soon.",
        "Maria needs to update the onboarding documents before the new hires start.",
        "We'll follow up with the vendor about the delayed hardware shipment tomorrow.",
        "Tom will review the security audit findings and share the summary with us.",
        "I'll book the conference rooms for the offsite planning sessions next month.",
    };
    int64_t t = 0;
    for (const char* a : actions) {
        segments.push_back(said(t, t + 5000, a));
        t += 6000;
    }
    const auto note = builder.build(meeting("Untitled"), transcript(segments), {});
    // The repeat is left out as an action, and not brought back as a key point either.
    EXPECT_EQ(note.find("this afternoon!"), std::string::npos);
    EXPECT_EQ(note.find("offsite planning"), std::string::npos);  // a sixth action is never listed
    EXPECT_NE(note.find("Tom will review the security audit"), std::string::npos);
}

TEST(LocalSmartSummaryBuilder, TidiesTheShownWording) {
    EXPECT_EQ(LocalSmartSummaryBuilder::tidied("Well, I mean, we agreed that the launch moves to the second week of the quarter."),
              "We agreed that the launch moves to the second week of the quarter.");
    EXPECT_EQ(LocalSmartSummaryBuilder::tidied(
                  "We talked about it -- the vendor will ship the new firmware after the security review is done."),
              "The vendor will ship the new firmware after the security review is done.");
    EXPECT_EQ(LocalSmartSummaryBuilder::tidied("We talked about it -- the vendor ships soon."),
              "We talked about it, the vendor ships soon.");
    EXPECT_EQ(LocalSmartSummaryBuilder::tidied("so, we will go"), "So, we will go"); // too short to lose its lead-in
    EXPECT_EQ(LocalSmartSummaryBuilder::tidied("   "), "   ");
    EXPECT_EQ(LocalSmartSummaryBuilder::tidied("\u00e9t\u00e9 , it was fine,, really"), "\u00c9t\u00e9, it was fine, really");
}

TEST(LocalSmartSummaryBuilder, WeaveOrdersByTimeThenTranscriptFirst) {
    EXPECT_EQ(LocalSmartSummaryBuilder::weave({{5, "h5"}, {1, "h1"}}, {{1, "n1"}, {-3, "n-3"}}),
              (std::vector<std::string>{"n-3", "h1", "n1", "h5"}));
}

TEST(LocalSmartSummaryBuilder, ALongCueSentenceCanBeADecisionButNotAKeyPoint) {
    std::string fifty = "We decided";
    for (int i = 0; i < 48; ++i) fifty += " word" + std::to_string(i % 7) + (i == 10 ? " is" : "");
    fifty += ".";
    const auto note = builder.build(meeting("Untitled"), transcript({said(0, 1000, fifty)}), {});
    EXPECT_NE(note.find("- We decided word0"), std::string::npos);
    std::string plain = fifty.substr(std::string("We decided").size());
    plain = "The team" + plain;
    const auto keyNote = builder.build(meeting("Untitled"), transcript({said(0, 1000, plain)}), {});
    EXPECT_NE(keyNote.find("did not contain enough clear speech"), std::string::npos);
}

} // namespace
} // namespace lumivane
