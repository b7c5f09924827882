#include "core/Ask/AskPromptComposition.h"

#include "core/Ask/AskPromptBuilder.h"
#include "core/Processing/EnhancementPromptBuilder.h"
#include "core/base/Text.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Composition = AskPromptComposition;

const std::string tail = "\nNever invent a timecode. If no transcript line supports a point, say so without an anchor.";

TranscriptSegment line(std::int64_t start, std::string speaker, std::string text) {
    return TranscriptSegment{start, start + 1000, AudioChannel::system, std::move(speaker), std::move(text)};
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(AskPromptComposition, EvidenceRulesAreTheOldRulesAndOneMoreRule) {
    EXPECT_EQ(graphemeCount(AskPromptBuilder::evidenceInstructions()), 768u);
    EXPECT_EQ(graphemeCount(Composition::evidenceInstruction()), 859u);
    EXPECT_EQ(Composition::evidenceInstruction(), AskPromptBuilder::evidenceInstructions() + tail);
}

// Every composer, given material that quotes the old rules, ends with the current rules once.
TEST(AskPromptComposition, EveryPromptEndsWithTheRulesOnceThenTheLanguage) {
    const std::string& old = AskPromptBuilder::evidenceInstructions();
    const std::string quoting = "Why does it say: " + old;
    const auto playbook = Composition::askPlaybook("pb", "Summarize. " + old);
    const std::vector<TranscriptSegment> segments{line(0, "Ana", "we read " + old)};
    const std::vector<std::pair<std::string, std::function<std::string(const std::optional<std::string>&)>>> composers{
        {"acrossMeetings", [&](auto language) { return Composition::acrossMeetings(quoting, "## A\n" + old, "me", language); }},
        {"meeting", [&](auto language) { return Composition::meeting(quoting, "T", old, segments, "me", language); }},
        {"liveAsk", [&](auto language) { return Composition::liveAsk(quoting, "T", old, segments, "me", language); }},
        {"playbook", [&](auto language) { return Composition::playbook(playbook, "T", old, old, "me", language); }},
        {"copiedPlaybook", [&](auto language) { return Composition::copiedPlaybook(playbook, "T", old, segments, "me", language); }},
        {"copiedAcrossMeetings", [&](auto language) { return Composition::copiedAcrossMeetings(playbook, old, "me", language); }},
    };
    const std::string german = EnhancementPromptBuilder::noteLanguageInstructions(std::string("German"));
    ASSERT_FALSE(german.empty());
    for (const auto& [name, compose] : composers) {
        const auto plain = compose(std::nullopt);
        EXPECT_TRUE(endsWith(plain, "\n\n" + Composition::evidenceInstruction())) << name;
        EXPECT_TRUE(endsWith(plain, "say so without an anchor.")) << name;
        EXPECT_EQ(occurrences(plain, old), 1u) << name;
        const auto withLanguage = compose(std::string("German"));
        EXPECT_TRUE(endsWith(withLanguage, Composition::evidenceInstruction() + german)) << name;
        EXPECT_EQ(occurrences(withLanguage, old), 1u) << name;
    }
}

// The question's body keeps the blank line that stood before the old rules, so a blank line more
// separates it from the material.
TEST(AskPromptComposition, MeetingWithoutMaterial) {
    EXPECT_EQ(Composition::meeting("\n\nWhat next?", "Sync", std::nullopt, {}, std::nullopt, std::nullopt),
              "What next?\n\n\n\nNo meeting material is available yet.\n\n" + Composition::evidenceInstruction());
}

TEST(AskPromptComposition, MeetingWithAnEmptyNoteKeepsItsNoteSection) {
    EXPECT_EQ(Composition::meeting("Q", "Sync", std::string(), {}, std::nullopt, std::nullopt),
              "Q\n\n\n\n--- MEETING: Sync\n\n--- NOTE ---\n\n" + Composition::evidenceInstruction());
}

TEST(AskPromptComposition, MeetingLayout) {
    const auto prompt = Composition::meeting("Q", "Sync", std::string("the note"),
                                             {line(-500, "Ana", "first\nsecond"), line(3'723'000, "Ben", "later")},
                                             std::string("  I lead sales.  "), std::nullopt);
    EXPECT_EQ(prompt, "Q" + AskPromptBuilder::profileContext(std::string("I lead sales.")) +
                          "\n\n\n\n--- MEETING: Sync\n\n--- NOTE ---\nthe note\n\n--- TRANSCRIPT ---\n"
                          "[00:00:00 Ana] first second\n[01:02:03 Ben] later\n\n" +
                          Composition::evidenceInstruction());
}

TEST(AskPromptComposition, LiveAskLeavesOutEmptyTypedNotes) {
    const auto prompt = Composition::liveAsk("Q", "Standup", "", {line(1000, "Ana", "hi")}, std::nullopt, std::nullopt);
    EXPECT_EQ(prompt, "Q\n\n--- MEETING: Standup\n\n--- TRANSCRIPT ---\n[00:00:01 Ana] hi\n\n" +
                          Composition::evidenceInstruction());
    EXPECT_NE(Composition::liveAsk("Q", "Standup", "typed", {}, std::nullopt, std::nullopt).find("--- NOTE ---\ntyped"),
              std::string::npos);
}

TEST(AskPromptComposition, AcrossMeetingsOrder) {
    const auto prompt = Composition::acrossMeetings("Q", "## A (date)\nnotes\n\n\n", std::string("me"), std::nullopt);
    const auto question = prompt.find("Q");
    const auto profile = prompt.find("About the note owner");
    const auto grouping = prompt.find("Name the meeting and date for each fact.");
    const auto header = prompt.find("--- MEETING EVIDENCE ---\n## A (date)\nnotes\n\n");
    const auto rules = prompt.rfind(AskPromptBuilder::evidenceInstructions());
    EXPECT_EQ(question, 0u);
    EXPECT_LT(profile, grouping);
    EXPECT_LT(grouping, header);
    EXPECT_LT(header, rules);
    // The trailing blank lines of the context go in the trim; the rules follow one blank line.
    EXPECT_TRUE(endsWith(prompt, "notes\n\n" + Composition::evidenceInstruction()));
}

TEST(AskPromptComposition, CopiedAcrossMeetingsWithoutContext) {
    const auto prompt = Composition::copiedAcrossMeetings(Composition::askPlaybook("x", "Body"), "", std::nullopt,
                                                          std::nullopt);
    EXPECT_TRUE(endsWith(prompt, "--- MEETING EVIDENCE ---\nNo matching meeting material is available yet.\n\n" +
                                     Composition::evidenceInstruction()));
    EXPECT_EQ(prompt.find("Body"), 0u);
}

TEST(AskPromptComposition, PlaybookBodyTakesTheProfile) {
    const auto prompt = Composition::playbook(Composition::askPlaybook("x", "Body"), "T", std::nullopt,
                                              std::string("t"), std::string("me"), std::nullopt);
    EXPECT_EQ(prompt, "Body" + AskPromptBuilder::profileContext(std::string("me")) +
                          "\n\n--- MEETING: T\n\n--- TRANSCRIPT ---\nt\n\n" + Composition::evidenceInstruction());
}

TEST(AskPromptComposition, TranscriptText) {
    EXPECT_EQ(Composition::transcriptText({}), std::nullopt);
    EXPECT_EQ(Composition::transcriptText({line(61'000, "Ana", "a\nb"), line(0, "Ben", "c")}),
              "[00:01:01 Ana] a b\n[00:00:00 Ben] c");
}

} // namespace
} // namespace lumivane
