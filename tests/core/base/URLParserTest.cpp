#include "core/base/URLParser.h"

#include <gtest/gtest.h>

namespace lumivane::testing {
namespace {

TEST(URLParserTest, SplitsWithoutResolvingOrDecoding) {
    struct Case {
        std::string text;
        std::optional<ParsedURL> expected;
    };
    const std::vector<Case> cases = {
        {"LUMIVANE://Meeting/a/../b/./c?t=1%2B1&q#frag", ParsedURL{"lumivane", "Meeting", "/a/../b/./c", "t=1%2B1&q", "frag"}},
        {"https://user@example.com:8080/x%20y", ParsedURL{"https", "example.com", "/x%20y", std::nullopt, std::nullopt}},
        {"lumivane://record", ParsedURL{"lumivane", "record", "/", std::nullopt, std::nullopt}},
        {"mailto:a@example.com?subject=Hi", ParsedURL{"mailto", "", "a@example.com", "subject=Hi", std::nullopt}},
        {"lumivane:///meeting/x", ParsedURL{"lumivane", "", "/meeting/x", std::nullopt, std::nullopt}},
        {"relative/path", std::nullopt},
        {"1x://host", std::nullopt},
        {"lumivane://search?q=a b", std::nullopt},
        {"mailto:a b@example.com", std::nullopt},
        {"lumivane://search?q=%G0", std::nullopt},
        {"lumivane://search?q=%4", std::nullopt},
        {"https://example.com:port/", std::nullopt},
        {std::string("lumivane://record\0/stop", 23), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseURL(c.text), c.expected);
    }
}

TEST(URLParserTest, PercentDecodingKeepsPlusAndRefusesWhatIsNotUtf8) {
    EXPECT_EQ(percentDecoded("a+b%20c%C3%A9%2f"), "a+b c\xC3\xA9/");
    EXPECT_EQ(percentDecoded("%FF"), std::nullopt);
    EXPECT_EQ(percentDecoded("%"), std::nullopt);
    EXPECT_EQ(percentDecoded("%2"), std::nullopt);
}

} // namespace
} // namespace lumivane::testing
