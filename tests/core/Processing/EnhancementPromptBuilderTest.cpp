#include "core/Processing/EnhancementPromptBuilder.h"

#include "NotePromptTexts.h"
#include "core/Templates/MeetingTemplateCatalog.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/Transcripts/TranscriptTurns.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

namespace T = prompt_texts;

// A small call: a stand-up on 5 March 2026 at 14:30 UTC with three turns and a music label.
MeetingMetadata standup() {
    MeetingMetadata m;
    m.id = Uuid::random();
    m.title = "Launch review";
    m.startedAt = Instant::fromSecondsSince1970(1772721000);
    m.templateID = "standup";
    m.captureMode = MeetingCaptureMode::conversation;
    return m;
}

TranscriptDocument transcript(const MeetingMetadata& m) {
    return TranscriptDocument(
        m.id,
        {TranscriptSegment::make(0, 3000, AudioChannel::microphone, std::nullopt, "We ship on Friday."),
         TranscriptSegment::make(4000, 9000, AudioChannel::system, std::nullopt, "[music]"),
         TranscriptSegment::make(65000, 68000, AudioChannel::system, std::string("Priya"), "Budget is fine."),
         TranscriptSegment::make(70000, 74000, AudioChannel::system, std::string("Priya"),
                                 "QA needs two more days."),
         TranscriptSegment::make(130000, 131000, AudioChannel::microphone, std::nullopt, "Agreed.")});
}

const std::vector<RawNote> typedNotes = {RawNote{66000, "budget ok", true}, RawNote{0, "send deck", false},
                                         RawNote{-500, "early", true}};

const std::string request = "# Lumivane enhancement request\n\n## System instructions\n\n";
const std::string date = "March 5, 2026 at 2:30\u202fPM";
const std::string standupTemplate =
    "## Template\n\n- Name: Standup\n- Guidance: Keep updates terse and organize them around progress, "
    "immediate next work, "
    "blockers, and owners.\n\n### Ordered sections\n\n- Progress\n- Blockers\n- Decisions\n- Next steps";
const std::string noNotes = "(none - produce the note from the transcript and template)";
const std::string turnLines =
    "1. Me: We ship on Friday.\n2. Priya: Budget is fine. QA needs two more days.\n3. Me: Agreed.";
const std::string notesBesideTurns =
    "[t=00:01:06, beside turn 2] budget ok\n[no time] send deck\n[t=00:00:00, beside turn 1] early";

const std::string profile = " The note owner is Ana Lopez, product lead. ";
const std::string profileParagraph = "\n\nAbout the note owner, as background only: The note owner is Ana "
                                     "Lopez, product lead. Use this to understand who "
                                     "is speaking, to spell names, roles and company terms correctly, and to "
                                     "judge what matters to them. Never write it "
                                     "into the note and never present it as something said in the "
                                     "meeting.\n\nThe transcript tags the note owner's own "
                                     "voice \"Me\". In the note, call that person Ana, never \"Me\" or "
                                     "\"You\": an action item they own starts with their "
                                     "name, for example \"Ana: send the deck\".";
const std::string frenchParagraph = "\n\nWrite everything you produce in French, whatever language the "
                                    "meeting was held in. Keep any quote from the "
                                    "transcript word for word in the language it was spoken, and never "
                                    "translate a quote. Keep names, numbers, timecodes "
                                    "and sentence ids exactly as they are, and keep any heading, section "
                                    "name or syntax these instructions spell out "
                                    "exactly as written.";
const std::string namesParagraph = "\n\nNames and terms: Zephyr, Priya. Write each name or term as spelled "
                                   "here, even where the transcript spells it "
                                   "another way.";
const std::string prepParagraph = "\n\nThe note owner prepared these questions before the meeting:\n1. "
                                  "Budget?\n2. Who signs off?\n\nAdd one last topic "
                                  "titled \"From your prep\", after every other section. Give it one point "
                                  "for each question the meeting actually "
                                  "answered, in the order listed. Write each point as the question word for "
                                  "word, a colon, and what was said in answer, "
                                  "drawn from the transcript and cited like any other point. Leave out a "
                                  "question the meeting never answered (the app "
                                  "lists those itself), and put nothing else in this topic.";

MeetingTemplate pitchTemplate() {
    return MeetingTemplate{"6A1F0D4E-0000-4000-8000-000000000001",
                           "Pitch",
                           {"Problem", " next steps ", "Ask"},
                           "Keep it tight.",
                           {},
                           std::nullopt,
                           std::nullopt};
}
const std::string pitchShape(const std::string& place) {
    return "\n\nThe note owner chose the Pitch template for this note, so write it in that shape. Instead of "
           "one topic per "
           "subject in meeting order, use these topic titles, word for word and in this order: \"Problem\", "
           "\"Ask\". Put "
           "every point under the title it belongs to. Leave out a title the meeting never touched rather "
           "than fill it, and "
           "if something that matters fits none of them, add it as one last topic with its own short title. "
           "Decisions and "
           "next steps still go in their own " +
           place + ".";
}
const std::string pitchTemplateLines = "## Template\n\n- Name: Pitch\n- Guidance: Keep it tight.\n\n### "
                                       "Ordered sections\n\n- Problem\n-  next steps \n- Ask";

MeetingMetadata preparedInPerson() {
    auto m = standup();
    m.captureMode = MeetingCaptureMode::inPerson;
    m.prep = MeetingPrep::make({{"budget", "Budget?"}, {"sign", "Who signs off?"}}, {});
    return m;
}

EnhancementPromptBuilder builder(std::optional<std::string> names = std::nullopt) {
    return EnhancementPromptBuilder("UTC", std::move(names));
}

TEST(EnhancementPromptBuilder, FixedInstructionTextsAreExact) {
    using B = EnhancementPromptBuilder;
    EXPECT_EQ(B::noOwner(), T::noOwner);
    EXPECT_EQ(B::speakerLabelRule(), T::speakerLabelRule);
    EXPECT_EQ(B::noteEvidenceRules(), T::noteEvidenceRules);
    EXPECT_EQ(B::streamingShape(), T::streamingShape);
    EXPECT_EQ(B::structuredInstructions(NoteStyle::standard),
              T::leadSentence + T::structuredOutput + T::fullBody + "\n\n" + T::noteEvidenceRules +
                  T::structuredClosing);
    EXPECT_EQ(B::structuredInstructions(NoteStyle::shorter),
              T::leadSentence + T::shortSuffix + T::structuredOutput + T::compactBody + "\n\n" +
                  T::noteEvidenceRules + T::structuredClosing);
    EXPECT_EQ(B::streamingInstructions(NoteStyle::standard),
              T::leadSentence + T::markdownOutput + T::fullBody + "\n\n" + T::noteEvidenceRules +
                  T::markdownClosing + "\n\n" + T::streamingShape);
    EXPECT_EQ(B::streamingInstructions(NoteStyle::shorter),
              T::leadSentence + T::shortSuffix + T::markdownOutput + T::compactBody + "\n\n" +
                  T::noteEvidenceRules + T::markdownClosing + "\n\n" + T::streamingShape);
    EXPECT_EQ(B::sectionsWithTheirOwnField(),
              (std::set<std::string>{"decisions", "next steps", "open questions"}));
    EXPECT_EQ(B::templateShapeInstructions(pitchTemplate(), "fields"), pitchShape("fields"));
    EXPECT_EQ(B::templateShapeInstructions(std::nullopt, "fields"), "");
    EXPECT_EQ(B::profileInstructions(profile), profileParagraph);
    EXPECT_EQ(B::noteLanguageInstructions(std::string(" French ")), frenchParagraph);
    EXPECT_EQ(B::namesInstructions(std::string("Names and terms: Zephyr, Priya ")), namesParagraph);
}

TEST(EnhancementPromptBuilder, MarkdownPromptOfAPlainMeeting) {
    const auto m = standup();
    EXPECT_EQ(builder().build(m, transcript(m), {}, std::nullopt, std::nullopt, std::nullopt),
              request + T::markdownNoteInstructions + T::speakerLabelRule +
                  "\n\n## Meeting\n\n- Title: Launch review\n- Date: " + date + "\n- Capture mode: Call\n\n" +
                  standupTemplate + "\n\n## Raw notes\n\n" + noNotes +
                  "\n\n## Transcript\n\n[00:00:00 Me] We ship on Friday.\n[00:01:05 Priya] Budget is fine.\n"
                  "[00:01:10 Priya] QA needs two more days.\n[00:02:10 Me] Agreed.");
}

TEST(EnhancementPromptBuilder, MarkdownPromptWithSectionsNotesProfileLanguageNamesAndPrep) {
    const auto m = preparedInPerson();
    const auto prompt = builder(std::string("Names and terms: Zephyr, Priya"))
                            .build(m, transcript(m), typedNotes, std::vector<std::string>{"Goals", "Risks"},
                                   profile, std::string(" French "));
    EXPECT_EQ(
        prompt,
        request + T::markdownNoteInstructions + T::speakerLabelRule + T::typedNotesParagraph +
            profileParagraph + frenchParagraph + namesParagraph + prepParagraph +
            "\n\n## Meeting\n\n- Title: Launch review\n- Date: " + date +
            "\n- Capture mode: In person\n\n## Template\n\n- Name: Standup\n- Guidance: Keep updates terse "
            "and "
            "organize them around progress, immediate next work, blockers, and owners.\n\n### Ordered "
            "sections\n\n- Goals\n- Risks\n\n## Raw notes\n\n[t=00:01:06] budget ok\n[no time] send deck\n"
            "[t=00:00:00] early\n\n## Transcript\n\n[00:00:00 Me] We ship on Friday.\n[00:01:05 Priya] "
            "Budget "
            "is fine.\n[00:01:10 Priya] QA needs two more days.\n[00:02:10 Me] Agreed.");
}

TEST(EnhancementPromptBuilder, AMeetingWithoutAKnownTemplateFollowsGeneral) {
    auto m = standup();
    m.templateID = "6A1F0D4E-0000-4000-8000-000000000001";
    const auto prompt = builder().build(m, transcript(m), {}, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_NE(
        prompt.find(
            "## Template\n\n- Name: General\n- Guidance: Prioritize the central discussion, concrete "
            "decisions, and clearly owned follow-ups.\n\n### Ordered sections\n\n- Context\n- Discussion\n"
            "- Decisions\n- Next steps\n\n"),
        std::string::npos);
}

TEST(EnhancementPromptBuilder, NoteLanguageFallsBackToTheTranscriptsLanguage) {
    auto m = standup();
    const TranscriptDocument french(
        m.id, {TranscriptSegment::make(
                  0, 9000, AudioChannel::microphone, std::nullopt,
                  "Nous avons décidé que le projet est en retard et que nous devons le livrer pour la "
                  "semaine prochaine avec les autres, mais ce n'est pas une surprise pour nous.")});
    for (const std::optional<std::string>& chosen :
         {std::optional<std::string>(), std::optional<std::string>("   ")}) {
        const auto prompt = builder().build(m, french, {}, std::nullopt, std::nullopt, chosen);
        EXPECT_NE(prompt.find(frenchParagraph + "\n\n## Meeting"), std::string::npos) << prompt;
        EXPECT_NE(builder()
                      .buildStreaming(m, french, {}, std::nullopt, std::nullopt, std::nullopt, chosen,
                                      NoteStyle::standard)
                      .find(frenchParagraph + "\n\n## Meeting"),
                  std::string::npos);
    }
    // The stable form never guesses: the language is the caller's.
    const auto stable = builder().buildStreamingStable(m, {}, "", {}, std::nullopt, std::nullopt,
                                                       std::string("   "), NoteStyle::standard);
    EXPECT_EQ(stable.tail.find("## More instructions"), std::string::npos);
}

TEST(EnhancementPromptBuilder, StructuredPromptNumbersTheSpeechInTurns) {
    const auto m = standup();
    EXPECT_EQ(builder().buildStructured(m, transcript(m), typedNotes, std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, NoteStyle::shorter),
              request + T::leadSentence + T::shortSuffix + T::structuredOutput + T::compactBody + "\n\n" +
                  T::noteEvidenceRules + T::structuredClosing + T::typedNotesParagraph +
                  "\n\n## Meeting\n\n- Title: Launch review\n- Date: " + date + "\n- Capture mode: Call\n\n" +
                  standupTemplate + "\n\n## Raw notes\n\n" + notesBesideTurns +
                  "\n\n## Numbered transcript turns\n\n" + turnLines);
}

TEST(EnhancementPromptBuilder, StreamingPromptWithATemplateAndGivenSentences) {
    const auto m = preparedInPerson();
    const std::vector<NumberedSentence> sentences = {{7, 1000, "Me", "Hello there."},
                                                     {8, 90000, "Priya", "Bye."}};
    EXPECT_EQ(builder(std::string("Names and terms: Zephyr, Priya"))
                  .buildStreaming(m, transcript(m), typedNotes, sentences, profile, pitchTemplate(),
                                  std::string("French"), NoteStyle::standard),
              request + T::leadSentence + T::markdownOutput + T::fullBody + "\n\n" + T::noteEvidenceRules +
                  T::markdownClosing + "\n\n" + T::streamingShape + T::typedNotesParagraph +
                  pitchShape("sections") + profileParagraph + frenchParagraph + namesParagraph +
                  prepParagraph + "\n\n## Meeting\n\n- Title: Launch review\n- Date: " + date +
                  "\n- Capture mode: In person\n\n" + pitchTemplateLines +
                  "\n\n## Raw notes\n\n[t=00:01:06, beside turn 7] budget ok\n[no time] send deck\n"
                  "[t=00:00:00, beside turn 7] early\n\n## Numbered transcript turns\n\n7. Me: Hello "
                  "there.\n8. Priya: Bye.");
}

TEST(EnhancementPromptBuilder, TheMeetingsOwnTemplateGivesNoShapeParagraph) {
    auto m = standup();
    m.templateID = "interview";
    const auto prompt = builder().buildStructured(m, transcript(m), {}, std::nullopt, std::nullopt,
                                                  std::nullopt, std::string("English"), NoteStyle::standard);
    EXPECT_NE(prompt.find("- Name: Interview\n- Guidance: Separate observed evidence"), std::string::npos);
    EXPECT_NE(prompt.find("- Candidate context\n- Experience and examples\n"), std::string::npos);
    EXPECT_EQ(prompt.find("template for this note"), std::string::npos);
}

TEST(EnhancementPromptBuilder, StablePromptKeepsWhatGrowsInTheHeadAndTheRestInTheTail) {
    const auto m = standup();
    const auto turns = TranscriptTurns::number(TranscriptNonSpeech::speechOnly(transcript(m).segments));
    const auto plain = builder().buildStreamingStable(m, turns, "", {}, std::nullopt, std::nullopt,
                                                      std::nullopt, NoteStyle::shorter);
    const std::string turnsHeading = "\n\n## Numbered transcript turns\n\n";
    EXPECT_EQ(plain.head, request + EnhancementPromptBuilder::streamingInstructions(NoteStyle::shorter) +
                              "\n\n" + standupTemplate + turnsHeading + turnLines + "\n");
    EXPECT_EQ(plain.tail,
              "\n## Meeting\n\n- Title: Launch review\n- Date: " + date +
                  "\n- Capture mode: Call\n\n## Raw notes\n\n" + noNotes +
                  "\n\n## Your task\n\nWrite the note now, following the system instructions at the top.");
    EXPECT_EQ(plain.whole(), plain.head + plain.tail);
    EXPECT_EQ(plain.pieces()[0], plain.head);
    EXPECT_EQ(plain.pieces()[1], plain.tail);

    const auto m2 = preparedInPerson();
    const auto full = builder(std::string("Names and terms: Zephyr, Priya"))
                          .buildStreamingStable(m2, turns, "Speakers: Me and Priya.", typedNotes, profile,
                                                pitchTemplate(), std::string("French"), NoteStyle::standard);
    EXPECT_EQ(full.head, request + EnhancementPromptBuilder::streamingInstructions(NoteStyle::standard) +
                             "\n\n" + pitchTemplateLines + turnsHeading + turnLines + "\n");
    // Here the typed-notes paragraph comes before the template shape, and the block is trimmed.
    EXPECT_EQ(full.tail,
              "\n## Meeting\n\n- Title: Launch review\n- Date: " + date +
                  "\n- Capture mode: In person\n\nSpeakers: Me and Priya.\n\n## Raw notes\n\n" +
                  notesBesideTurns + "\n\n## More instructions\n\n" + T::typedNotesParagraph.substr(2) +
                  pitchShape("sections") + profileParagraph + frenchParagraph + namesParagraph +
                  prepParagraph +
                  "\n\n## Your task\n\nWrite the note now, following the system instructions at the top.");

    // Turns heard later only extend the head; notes, profile, language and prep never touch it.
    const std::vector<NumberedSentence> firstTwo(turns.begin(), turns.begin() + 2);
    const auto earlier = builder().buildStreamingStable(m2, firstTwo, "", typedNotes, profile,
                                                        pitchTemplate(), std::nullopt, NoteStyle::standard);
    EXPECT_TRUE(full.head.starts_with(earlier.head));
    EXPECT_NE(full.head, earlier.head);

    // The same content as the streaming prompt, in another order.
    const auto streaming = builder().buildStreaming(m, transcript(m), {}, std::nullopt, std::nullopt,
                                                    std::nullopt, std::nullopt, NoteStyle::shorter);
    for (const std::string& part :
         {std::string("- Title: Launch review\n- Date: " + date + "\n- Capture mode: Call\n"),
          standupTemplate, turnsHeading + turnLines})
        EXPECT_NE(streaming.find(part), std::string::npos) << part;
    EXPECT_NE(streaming, plain.whole());
}

} // namespace
} // namespace lumivane

namespace lumivane {
namespace {

TEST(EnhancementPromptBuilder, TheMeetingDateIsWrittenInTheUsersTimeZone) {
    testing::TestEnvironment environment;
    environment.setVariable("TZ", "Asia/Tokyo");
    const EnhancementPromptBuilder inTokyo;
    EXPECT_EQ(inTokyo.timeZone, "Asia/Tokyo");
    EXPECT_EQ(inTokyo.namesLine, std::nullopt);
    const auto m = standup();
    EXPECT_NE(inTokyo.build(m, transcript(m), {}, std::nullopt, std::nullopt, std::nullopt)
                  .find("\n- Date: March 5, 2026 at 11:30\u202fPM\n"),
              std::string::npos);
}

} // namespace
} // namespace lumivane
