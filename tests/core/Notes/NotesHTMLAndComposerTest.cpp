#include "core/Notes/NotesComposer.h"
#include "core/Notes/NotesHTMLBuilder.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(NotesHTMLBuilder, RendersBlocksWithATitleWhenTheNoteHasNone) {
    EXPECT_EQ(NotesHTMLBuilder::html("Q&A <1>", "## Plan\n- a\n  - b\n1. c\n> q\n---\n```\n<b>**x**</b>\n```"),
              "<h1>Q&amp;A &lt;1&gt;</h1><h2>Plan</h2><ul><li>a<ul><li>b</li></ul></li></ul><ol><li>c</li></ol>"
              "<blockquote><i>q</i></blockquote><hr><pre>&lt;b&gt;**x**&lt;/b&gt;</pre>");
    EXPECT_EQ(NotesHTMLBuilder::html("T", "# Own\n##### deep\n- [x] done"),
              "<h1>Own</h1><h3>deep</h3><ul><li>done</li></ul>");
    EXPECT_EQ(NotesHTMLBuilder::html("Only", ""), "<h1>Only</h1>");
}

TEST(NotesHTMLBuilder, InlineMarks) {
    EXPECT_EQ(NotesHTMLBuilder::inline_("**b** *i* `t` __u__"), "<b>b</b> <i>i</i> <tt>t</tt> <b>u</b>");
    EXPECT_EQ(NotesHTMLBuilder::inline_("****"), "****");
    EXPECT_EQ(NotesHTMLBuilder::inline_("a * b"), "a * b");
    EXPECT_EQ(NotesHTMLBuilder::inline_("it's \"x\""), "it&#39;s &quot;x&quot;");
}

TEST(NotesComposer, StripsTheTranscriptSection) {
    const std::string section = "<details>\n<summary>Full transcript (verbatim)</summary>\n\n**00:00:01 · Me:** hi\n\n</details>";
    EXPECT_EQ(NotesComposer::strippingTranscript("  Note  "), "Note");
    EXPECT_EQ(NotesComposer::strippingTranscript("Note\n\n" + section + "\nafter"), "Note");
    EXPECT_EQ(NotesComposer::strippingTranscript("Note\n<summary>Full transcript (verbatim)</summary>"), "Note");

    EXPECT_EQ(NotesComposer::strippingTrailingTranscriptSection("Note\n\n" + section + "\n\n" + section + "\n  \n"), "Note");
    const std::string followed = "Note\n\n" + section + "\nmore";
    EXPECT_EQ(NotesComposer::strippingTrailingTranscriptSection(followed), followed);
    const std::string indented = "Note\n  <details>\n<summary>Full transcript (verbatim)</summary>\n</details>";
    EXPECT_EQ(NotesComposer::strippingTrailingTranscriptSection(indented), indented);
    EXPECT_EQ(NotesComposer::strippingTrailingTranscriptSection("No section  "), "No section  ");
}

TEST(NotesComposer, StripsProvenanceOnlyAtTheTop) {
    EXPECT_EQ(NotesComposer::strippingPreamble("# Title\n\n> Built entirely on this Mac.\n\nBody"), "# Title\n\n\nBody");
    EXPECT_EQ(NotesComposer::strippingPreamble("> Built entirely on this computer\nBody"), "Body");
    EXPECT_EQ(NotesComposer::strippingPreamble("Body\n> Built entirely on this Mac"), "Body\n> Built entirely on this Mac");
    EXPECT_EQ(NotesComposer::strippingPreamble("> A quote\nBody"), "> A quote\nBody");
}

} // namespace
} // namespace lumivane

namespace lumivane {
namespace {

TEST(NotesComposer, ComposesTheTranscriptSectionOnce) {
    TranscriptDocument transcript(Uuid::random(),
                                  {TranscriptSegment::make(3'725'000, 3'726'000, AudioChannel::system, std::string("Ana"), "Hello"),
                                   TranscriptSegment::make(0, 1, AudioChannel::microphone, std::nullopt, "[music]"),
                                   TranscriptSegment::make(-40, 1, AudioChannel::microphone, std::nullopt, "Early"),
                                   TranscriptSegment::make(360'000'000, 1, AudioChannel::microphone, std::nullopt, "Late")});
    const auto composed = NotesComposer::compose("  Note body \n", transcript);
    EXPECT_EQ(composed, "Note body\n\n<details>\n<summary>Full transcript (verbatim)</summary>\n\n"
                        "**01:02:05 \u00b7 Ana:** Hello\n\n**00:00:00 \u00b7 Me:** Early\n\n**100:00:00 \u00b7 Me:** Late\n\n</details>");
    EXPECT_EQ(NotesComposer::compose(composed, transcript), composed);
    EXPECT_EQ(NotesComposer::compose("N", TranscriptDocument(Uuid::random(), {})),
              "N\n\n<details>\n<summary>Full transcript (verbatim)</summary>\n\n\n\n</details>");
    EXPECT_EQ(NotesComposer::strippingTranscript(composed), "Note body");
    EXPECT_EQ(NotesComposer::strippingTrailingTranscriptSection(composed), "Note body");
}

} // namespace
} // namespace lumivane
