#include "core/Words/HandEditNameDetector.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Edit = HandEditNameDetector::Edit;

TEST(HandEditNameDetector, FindsOneNameReplacedByAnother)
{
    struct Case {
        const char* before;
        const char* after;
        std::optional<Edit> expected;
    };
    const Case cases[] = {
        {"Then Jon said yes", "Then Joan said yes", std::nullopt}, // letters only added
        {"Then Jon said yes", "Then Jo said yes", std::nullopt},   // letters only removed
        {"Then Mira said yes", "Then Maya said yes", Edit{"Mira", "Maya"}},
        {"Then Mira said yes", "Then Mara said yes", Edit{"Mira", "Mara"}}, // widened to the whole word
        {"Then Mira said yes", "Then mira said yes", std::nullopt},
        {"Then Mira said yes", "Then MIRA said yes", std::nullopt},
        {"we shipped it", "we shopped it", std::nullopt},
        {"Ask Mira", "Ask maya", std::nullopt},
        {"met Ana Lopez today", "met Anna Maria Lopes today", Edit{"Ana Lopez", "Anna Maria Lopes"}},
        {"met A B C D E", "met Q R S T U", std::nullopt},
        {"Hi \"Mira\"", "Hi \"Nora\"", Edit{"Mira", "Nora"}},
        {"Call Mira", "Call Mira", std::nullopt},
        {"Note: Zed  Ox here", "Note: Zeb\t\tOx here", Edit{"Zed Ox", "Zeb Ox"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HandEditNameDetector::detect(c.before, c.after), c.expected) << c.before << " -> " << c.after;
    }
}

TEST(HandEditNameDetector, KnowsWhatLooksLikeAName)
{
    EXPECT_TRUE(HandEditNameDetector::looksLikeAName("Mira"));
    EXPECT_TRUE(HandEditNameDetector::looksLikeAName("\"Mira\" O'Neil"));
    EXPECT_TRUE(HandEditNameDetector::looksLikeAName("3M Élodie"));
    EXPECT_FALSE(HandEditNameDetector::looksLikeAName("Mira -- Nora"));
    EXPECT_FALSE(HandEditNameDetector::looksLikeAName("A B C D E"));
    EXPECT_FALSE(HandEditNameDetector::looksLikeAName("Mira\nNora"));
    EXPECT_FALSE(HandEditNameDetector::looksLikeAName(""));
    EXPECT_FALSE(HandEditNameDetector::looksLikeAName(std::string(61, 'A')));
    EXPECT_TRUE(HandEditNameDetector::looksLikeAName(std::string(60, 'A')));
}

} // namespace
} // namespace lumivane
