#include "core/Edits/WrittenNoteParts.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Parts = WrittenNoteParts;

TEST(WrittenNoteParts, SplitsHeadBodyAndTranscriptTail)
{
    struct Case {
        std::string text;
        Parts expected;
    };
    const std::string preamble = "> Built entirely on this computer.\n";
    const std::string transcript = "<details>\n<summary>Full transcript (verbatim)</summary>\n\nMe: hi\n</details>\n";
    const Case cases[] = {
        {"", {"", "", ""}},
        {"# Title\n" + preamble + "\n", {"# Title\n" + preamble + "\n", "", ""}},
        {"\n# Title\n# Again\nText", {"\n# Title\n", "# Again\nText", ""}},
        {"# Title\n## Part\n", {"# Title\n", "## Part\n", ""}},
        {"# Title\n> A quote\n", {"# Title\n", "> A quote\n", ""}},
        {"> Built entirely on this Mac\n# T\nBody\n", {"> Built entirely on this Mac\n# T\n", "Body\n", ""}},
        {"# T\nBody\n\n" + transcript, {"# T\n", "Body\n", "\n" + transcript}},
        {"Body\n\n  <summary>Full transcript (verbatim)</summary>\t\nMe: hi", {"", "Body\n", "\n  <summary>Full transcript (verbatim)</summary>\t\nMe: hi"}},
        {"Body\n <details>\n<summary>Full transcript (verbatim)</summary>\nA\n<summary>Full transcript (verbatim)</summary>\nB",
         {"", "Body\n", " <details>\n<summary>Full transcript (verbatim)</summary>\nA\n<summary>Full transcript (verbatim)</summary>\nB"}},
        {"Body\n<summary>Full transcript (verbatim)</summary>\nA\n\n<summary>Full transcript (verbatim)</summary>\nB",
         {"", "Body\n<summary>Full transcript (verbatim)</summary>\nA\n", "\n<summary>Full transcript (verbatim)</summary>\nB"}},
        {"> Built entirely on this computer <summary>Full transcript (verbatim)</summary>\n<summary>Full transcript (verbatim)</summary>\nx",
         {"> Built entirely on this computer <summary>Full transcript (verbatim)</summary>\n",
          "", "<summary>Full transcript (verbatim)</summary>\nx"}},
        {"# T\r\nBody\r\n\r\n<details>\r\n<summary>Full transcript (verbatim)</summary>\r\n",
         {"# T\r\n", "Body\r\n", "\r\n<details>\r\n<summary>Full transcript (verbatim)</summary>\r\n"}},
    };
    for (const auto& c : cases) {
        const auto parts = Parts::split(c.text);
        EXPECT_EQ(parts.head, c.expected.head) << c.text;
        EXPECT_EQ(parts.body, c.expected.body) << c.text;
        EXPECT_EQ(parts.tail, c.expected.tail) << c.text;
        EXPECT_EQ(parts.joined(parts.body), c.text);
    }
    const auto first = Parts::split("<summary>Full transcript (verbatim)</summary>");
    EXPECT_EQ(first.tail, "<summary>Full transcript (verbatim)</summary>") << "the body's first line starts the block";
}

TEST(WrittenNoteParts, PlacesTheCaretAtTheEndOfABlocksFirstLine)
{
    const auto parts = Parts::split("# T\n## 😀 Heading\n\nFirst paragraph\ncontinues\n\n- item\n");
    EXPECT_EQ(parts.body, "## 😀 Heading\n\nFirst paragraph\ncontinues\n\n- item\n");
    EXPECT_EQ(parts.caret(0), 13) << "the emoji counts two";
    EXPECT_EQ(parts.caret(1), 14 + 1 + 15);
    EXPECT_EQ(parts.caret(99), 49);
}

} // namespace
} // namespace lumivane
