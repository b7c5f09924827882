#include "core/Transcription/TranscriptHallucinations.h"
#include "core/Transcription/TranscriptNonSpeech.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(TranscriptNonSpeech, StripsWholeLabelsAndTidiesOnlyAfterARemoval) {
    const std::pair<const char*, const char*> cases[] = {
        {"[BLANK_AUDIO]", ""},
        {"Well [laughs] okay .", "Well okay."},
        {"(Applause) Thanks, everyone.", "Thanks, everyone."},
        {"( Music. )", ""},
        {"[music)", "[music)"},
        {"[[music]]", ""},
        {"[inaudible speech]  here", "[inaudible speech]  here"},
        {"two  spaces stay", "two  spaces stay"},
        {"[Background-Noise] , so we start", "so we start"},
        {"(laughs) (music) 3", "3"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(TranscriptNonSpeech::strip(input), expected) << input;
}

TEST(TranscriptNonSpeech, KnowsEveryLabel) {
    EXPECT_EQ(TranscriptNonSpeech::labels().size(), 59u);
    EXPECT_TRUE(TranscriptNonSpeech::isLabel(" Clears_Throat. "));
    EXPECT_FALSE(TranscriptNonSpeech::isLabel("   "));
    EXPECT_FALSE(TranscriptNonSpeech::isLabel("music.."));
}

std::string cleaned(const char* line, std::optional<std::string> prompt = std::nullopt) {
    const auto result = TranscriptHallucinations::cleanedText(line, prompt);
    return result ? *result : "<dropped>";
}

TEST(TranscriptHallucinations, DropsCreditsSignOffsAndNoise) {
    const std::pair<const char*, const char*> cases[] = {
        {"Subtitles by the Amara.org community", "<dropped>"},
        {"Subs by the crew", "Subs by the crew"},
        {"Right [subs by the crew] then", "Right then"},
        {"Subs by fan 2000", "<dropped>"},
        {"Thank you for watching!", "<dropped>"},
        {"Please subscribe to my channel.", "<dropped>"},
        {"Thanks so much for watching, and see you in the next video", "<dropped>"},
        {"\u266A\u266A\u266A", "<dropped>"},
        {"\u266A I love you \u266A", "I love you"},
        {">> So we agreed", "So we agreed"},
        {">", "<dropped>"},
        {"We watched the captions by hand", "We watched the captions by hand"},
        {"Thank you for the numbers", "Thank you for the numbers"},
        {"Soustitr\u00e9s par Amara.org", "<dropped>"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(cleaned(input), expected) << input;
}

TEST(TranscriptHallucinations, DropsEchoesOfTheVocabularyPrompt) {
    const std::string terms = "Terms: Zephyr, Quorum, Quorum board, Halcyon";
    EXPECT_EQ(cleaned("Zephyr, Halcyon.", terms), "<dropped>");
    EXPECT_EQ(cleaned("Quorum board and Zephyr", terms), "<dropped>");
    EXPECT_EQ(cleaned("and Zephyr", terms), "<dropped>");
    EXPECT_EQ(cleaned("Zephyr", terms), "Zephyr");
    EXPECT_EQ(cleaned("We met Zephyr", terms), "We met Zephyr");
    EXPECT_EQ(cleaned("Terms Zephyr Quorum", terms), "<dropped>"); // begins with the prompt's first three words
    const std::string question = "Ask about the quarterly numbers today";
    EXPECT_EQ(cleaned("Ask about the", question), "<dropped>");
    EXPECT_EQ(cleaned("Ask about", question), "Ask about");
    EXPECT_EQ(cleaned("Ask about the", std::nullopt), "Ask about the");
}

TEST(TranscriptHallucinations, NormalizedWordsFoldCaseAndDiacritics) {
    EXPECT_EQ(TranscriptHallucinations::normalizedWords("Don't  CAF\u00c9\u2019s amara.org"),
              (std::vector<std::string>{"don", "t", "cafe", "s", "amara", "org"}));
}

} // namespace
} // namespace lumivane
