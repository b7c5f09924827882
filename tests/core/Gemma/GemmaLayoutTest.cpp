#include "core/Gemma/GemmaLayout.h"

#include "core/Processing/EnhancementPromptBuilder.h"
#include "core/Templates/MeetingTemplateCatalog.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane::testing {
namespace {

using GemmaLayout::TurnVoices;

MeetingMetadata meeting(MeetingCaptureMode mode = MeetingCaptureMode::conversation) {
    MeetingMetadata m;
    m.id = Uuid::random();
    m.title = "Launch review";
    m.startedAt = Instant::fromSecondsSince1970(1772721000);
    m.templateID = "standup";
    m.captureMode = mode;
    return m;
}

TranscriptSegment segment(std::int64_t startSeconds, AudioChannel channel, std::string speaker, std::string text) {
    TranscriptSegment s;
    s.startMilliseconds = startSeconds * 1000;
    s.endMilliseconds = startSeconds * 1000 + 2000;
    s.channel = channel;
    s.speaker = std::move(speaker);
    s.text = std::move(text);
    return s;
}

constexpr auto mic = AudioChannel::microphone;
constexpr auto call = AudioChannel::system;

TEST(GemmaLayout, LabelsBySoundSourceAndKeepsNamesBeside)
{
    const GemmaLayout::Prepared prepared({segment(0, call, " Ana ", "  Hello.  "), segment(5, call, "Ben", "Hi."),
                                          segment(9, mic, "  ", "Morning.")},
                                         MeetingCaptureMode::conversation);
    ASSERT_EQ(prepared.count(), 3u);
    EXPECT_EQ(prepared.stable[0].speaker, "Them");
    EXPECT_EQ(prepared.stable[0].text, "Hello.");
    EXPECT_EQ(prepared.stable[2].speaker, "Me");
    EXPECT_EQ(prepared.names, (std::vector<std::string>{"Ana", "Ben", "Me"}));

    // Two people on the call's audio are both "Them", and their segments make one turn.
    const auto range = GemmaLayout::turns(prepared, 0, 99);
    ASSERT_EQ(range.turns.size(), 2u);
    EXPECT_EQ(range.turns[0], (NumberedSentence{1, 0, "Them", "Hello. Hi."}));
    EXPECT_EQ(range.voices[0], (TurnVoices{"Them", {"Ana", "Ben"}}));
    EXPECT_TRUE(GemmaLayout::turns(prepared, 3, 99).turns.empty());
    EXPECT_EQ(GemmaLayout::turns(prepared, 2, 2).turns.front().id, 1);  // every range numbers from 1

    const GemmaLayout::Prepared room({segment(0, call, "", "A."), segment(1, mic, "", "B.")},
                                     MeetingCaptureMode::inPerson);
    EXPECT_EQ(room.stable[0].speaker, "Room");
    EXPECT_EQ(room.stable[1].speaker, "Room");
}

TEST(GemmaLayout, WhoSpokeNamesThePeopleBehindEachLabel)
{
    const std::string heading = "## Who spoke\n\nThe turns above are labeled by where the sound came from. The people "
                                "behind the labels:\n";
    struct Case {
        std::vector<TurnVoices> voices;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{{"Them", {"Ana"}}, {"Them", {"Ana"}}, {"Them", {"Ben"}}, {"Them", {"Ana"}}},
         heading + "- Them: Ana (the other turns), Ben (turn 3)"},
        {{{"Them", {"Ben"}}, {"Them", {"Ana"}}, {"Them", {"Ben"}}, {"Them", {"Ana"}}},
         heading + "- Them: Ben (the other turns), Ana (turns 2, 4)"},
        {{{"Me", {"Me"}}, {"Me", {"Kim"}}, {"Me", {"Me"}}}, heading + "- Me: Me (the other turns), Kim (turn 2)"},
        {{{"Me", {"Me"}}, {"Them", {"Ana"}}}, heading + "- Them: Ana"},
        {{{"Me", {"Me"}}, {"Them", {"Them"}}}, ""},
        {{{"Them", {"Ana"}},
          {"Them", {"Ana"}},
          {"Them", {"Ben"}},
          {"Them", {"Ben"}},
          {"Them", {"Ben", "Ana"}},
          {"Them", {"Ana"}},
          {"Them", {"Ana"}},
          {"Them", {"Ana"}},
          {"Them", {"Ben"}}},
         heading + "- Them: Ana (the other turns), Ben (turns 3-5, 9)"},
    };
    for (const auto& c : cases) EXPECT_EQ(GemmaLayout::whoSpoke(c.voices), c.expected);
}

TEST(GemmaLayout, IdRangesWriteRunsInTheGivenOrder)
{
    EXPECT_EQ(GemmaLayout::idRanges({3, 4, 5, 9}), "3-5, 9");
    EXPECT_EQ(GemmaLayout::idRanges({7}), "7");
    EXPECT_EQ(GemmaLayout::idRanges({1, 2}), "1-2");
    EXPECT_EQ(GemmaLayout::idRanges({5, 3}), "5, 3");
    EXPECT_EQ(GemmaLayout::idRanges({}), "");
}

TEST(GemmaLayout, TheHeadListsLabelledTurnsAndTheTailTheNames)
{
    TestEnvironment environment;
    const auto m = meeting();
    const GemmaLayout::Prepared prepared(
        {segment(0, mic, "", "We can ship on Friday."), segment(100, call, "Priya", "Budget is fine.")},
        MeetingCaptureMode::conversation);
    GemmaLayout::Context context{m, {}, std::nullopt, std::nullopt, NoteStyle::shorter, std::nullopt, std::nullopt};
    const auto built = GemmaLayout::build(prepared, 0, 1, context);
    const auto standup = MeetingTemplateCatalog::standup();
    std::string sections;
    for (const auto& section : standup.sections) sections += (sections.empty() ? "- " : "\n- ") + section;
    EXPECT_EQ(built.prompt.head, "# Lumivane enhancement request\n\n## System instructions\n\n" +
                                     EnhancementPromptBuilder::streamingInstructions(NoteStyle::shorter) +
                                     "\n\n## Template\n\n- Name: " + standup.displayName +
                                     "\n- Guidance: " + standup.promptGuidance + "\n\n### Ordered sections\n\n" +
                                     sections +
                                     "\n\n## Numbered transcript turns\n\n1. Me: We can ship on Friday.\n2. Them: "
                                     "Budget is fine.\n");
    EXPECT_EQ(built.prompt.tail,
              "\n## Meeting\n\n- Title: Launch review\n- Date: March 5, 2026 at 2:30\u202fPM"
                  "\n- Capture mode: Call\n\n## Who spoke\n\nThe turns above are labeled by where the sound came "
                  "from. The people behind the labels:\n- Them: Priya\n\n## Raw notes\n\n(none - produce the note "
                  "from the transcript and template)\n\n## Your task\n\nWrite the note now, following the system "
                  "instructions at the top.");
    EXPECT_EQ(built.turns.size(), 2u);
}

TEST(GemmaLayout, TheClosedHeadIsTheBeginningOfTheLaterHead)
{
    TestEnvironment environment;
    const auto m = meeting();
    const std::vector<TranscriptSegment> raw = {segment(0, mic, "", "One."), segment(100, call, "Ana", "Two."),
                                                segment(200, mic, "", "Three.")};
    const GemmaLayout::Prepared prepared(raw, m.captureMode);
    const auto head = GemmaLayout::closedHead(prepared.stable, m, NoteStyle::standard, std::nullopt, std::nullopt);
    EXPECT_NE(head.find("2. Them: Two.\n"), std::string::npos);
    EXPECT_EQ(head.find("Three."), std::string::npos);
    GemmaLayout::Context context{m, {}, std::nullopt, std::nullopt, NoteStyle::standard, std::nullopt, std::nullopt};
    const auto later = GemmaLayout::build(prepared, 0, 2, context);
    EXPECT_TRUE(later.prompt.head.starts_with(head));

    const auto single = GemmaLayout::closedHead({prepared.stable[0]}, m, NoteStyle::standard, std::nullopt, std::nullopt);
    EXPECT_TRUE(single.ends_with("## Numbered transcript turns\n\n"));
}

} // namespace
} // namespace lumivane::testing
