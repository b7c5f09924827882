#include "core/Transcription/AppleSpeechTranscriber.h"
#include "core/Transcription/AppleSpeechTranscriberError.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

std::vector<icu::Locale> locales(std::initializer_list<const char*> names) {
    std::vector<icu::Locale> result;
    for (const char* name : names) result.emplace_back(name);
    return result;
}

TEST(SpeechLocaleChoice, LanguageCodesBecomeLocales) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_us", "en_US"}, {"zh-hant-tw", "zh_Hant_TW"}, {"PT-br", "pt_BR"},
        {"es-419", "es_419"}, {"-en--us-", "en_US"},      {"de", "de"},
    };
    for (const auto& [code, identifier] : cases) {
        EXPECT_STREQ(AppleSpeechTranscriber::locale(code).getName(), identifier) << code;
    }
    for (const char* automatic : {"", "   ", "AUTO", "auto"}) {
        EXPECT_EQ(AppleSpeechTranscriber::locale(automatic), icu::Locale::getDefault()) << automatic;
    }
}

TEST(SpeechLocaleChoice, PicksBySettingInstalledModelsAndTheCurrentLocale) {
    struct Case {
        const char* code;
        std::vector<icu::Locale> supported;
        std::vector<icu::Locale> installed;
        const char* current;
        std::optional<const char*> expected;
    };
    const Case cases[] = {
        {"auto", locales({"en_US", "en_GB"}), {}, "en_GB", "en_GB"},
        {"auto", locales({"en_US", "en_GB"}), locales({"en_GB"}), "en_IE", "en_GB"},
        {"en-GB", locales({"en_US", "en_GB"}), {}, "fr_FR", "en_GB"},
        {"en", locales({"en_US", "en_GB"}), {}, "fr_FR", "en_US"},
        {"en", locales({"en_US", "en_GB"}), locales({"en_GB"}), "fr_FR", "en_GB"},
        {"en", locales({"en_US", "en_GB"}), {}, "en_GB", "en_GB"},
        {"de", locales({"en_US"}), {}, "en_US", std::nullopt},
        {"auto", {}, {}, "en_US", std::nullopt},
        {"auto", locales({"en_US"}), {}, "", std::nullopt}, // a current locale without a language
    };
    for (const auto& c : cases) {
        const auto chosen =
            AppleSpeechTranscriber::pickLocale(c.code, c.supported, c.installed, icu::Locale(c.current));
        if (c.expected) {
            ASSERT_TRUE(chosen) << c.code << " / " << c.current;
            EXPECT_STREQ(chosen->getName(), *c.expected) << c.code << " / " << c.current;
        } else {
            EXPECT_FALSE(chosen) << c.code << " / " << c.current;
        }
    }
}

TEST(SpeechTranscriptionErrors, TextsNameTheLocaleAndPromiseARetryOnlyWhenSomethingWasFreed) {
    const auto unsupported = AppleSpeechTranscriberError::localeUnsupported("xx_YY");
    EXPECT_STREQ(unsupported.what(),
                 "The on-device recogniser does not support xx_YY. Pick another language or choose Whisper.");
    EXPECT_EQ(AppleSpeechTranscriberError::displayName("fr_FR"), "French (France)");
    EXPECT_STREQ(AppleSpeechTranscriberError::languagesFull(true).what(),
                 "Speech languages are full. Lumivane freed some and will try again.");
    EXPECT_EQ(std::string(AppleSpeechTranscriberError::languagesFull(false).what()).find("will try again"),
              std::string::npos);
}

TEST(SpeechTranscriberLines, MillisecondsAndLinesFromResults) {
    EXPECT_EQ(AppleSpeechTranscriber::milliseconds(0.0625), 63);
    EXPECT_EQ(AppleSpeechTranscriber::milliseconds(-1), 0);
    EXPECT_EQ(AppleSpeechTranscriber::milliseconds(std::nan("")), 0);
    EXPECT_EQ(AppleSpeechTranscriber::milliseconds(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(AppleSpeechTranscriber::segment(" \n ", 1, 2, AudioChannel::microphone));
    const auto line = AppleSpeechTranscriber::segment("  hello \n", 2.0, 1.0, AudioChannel::microphone);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "hello");
    EXPECT_EQ(line->speaker, "Me");
    EXPECT_EQ(line->startMilliseconds, 2000);
    EXPECT_EQ(line->endMilliseconds, 2000); // an end before the start is raised to it
}

} // namespace
} // namespace lumivane
