#include "OnDeviceNotesFixtures.h"

#include "core/base/Text.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using W = OnDeviceNoteWriter;

ChunkNotes noChunk(const std::string&, const std::vector<NumberedSentence>&, std::stop_token) { return {}; }

W writer(W::Settings settings = {}) {
    if (!settings.style) settings.style = NoteStyle::standard;
    if (!settings.chunkGenerator) settings.chunkGenerator = noChunk;
    return W(std::move(settings));
}

TEST(OnDeviceNoteWriterSettings, BaseInstructionsHaveTheirExactLengths) {
    const auto plain = writer();
    EXPECT_EQ(graphemeCount(plain.chunkSessionInstructions(false)), 1597u);
    EXPECT_EQ(graphemeCount(plain.mergeInstructions()), 1710u);
    EXPECT_TRUE(plain.chunkSessionInstructions(false).starts_with("You are writing meeting notes."));
    EXPECT_TRUE(plain.mergeInstructions().ends_with("Never use an em dash."));
    const auto typed = plain.chunkSessionInstructions(true);
    EXPECT_NE(typed.find("Never use an em dash.\n\nThe note owner typed some notes"), std::string::npos);
    EXPECT_TRUE(typed.ends_with("place it where it fits. The typed notes for this part follow the sentences. Cite the "
                                "ids of the sentences each one sits beside."));
    W::Settings shorter;
    shorter.style = NoteStyle::shorter;
    EXPECT_TRUE(writer(shorter).closingInstructions().starts_with("\n\nKeep this note short, in place of the counts above"));
}

TEST(OnDeviceNoteWriterSettings, EverySettingChangesTheFingerprint) {
    const auto base = writer().writerFingerprint();
    EXPECT_EQ(base.size(), 64u);
    EXPECT_EQ(base, writer().writerFingerprint());
    std::vector<W::Settings> changed(5);
    changed[0].profile = "Product lead at a bakery";
    changed[1].noteLanguage = "German";
    changed[2].style = NoteStyle::shorter;
    changed[3].noteTemplate = MeetingTemplate{"sales", "Sales call", {"Pain points", "Budget"}, "", {}, {}, {}};
    changed[4].contextTokens = 4096;
    for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_NE(writer(changed[i]).writerFingerprint(), base) << i;
}

TEST(OnDeviceNoteWriterSettings, MergeFingerprintFollowsADetectedLanguageOnly) {
    W::Settings chosen;
    chosen.noteLanguage = "German";
    const auto withChoice = writer(chosen);
    EXPECT_EQ(withChoice.mergeFingerprint(), withChoice.writerFingerprint());
    const auto plain = writer();
    EXPECT_EQ(plain.mergeFingerprint(), plain.writerFingerprint());
}

TEST(OnDeviceNoteWriterSettings, ConstructionKeepsTypedNotesWithTextAndTheDefaultStyle) {
    W::Settings settings;
    settings.chunkGenerator = noChunk;
    settings.rawNotes = {{1000, "  keep me ", true}, {2000, " \n ", true}, {3000, "", false}};
    ASSERT_EQ(OnDeviceNoteDefaults::style(), NoteStyle::shorter);
    const W made(settings);
    EXPECT_EQ(made.style(), NoteStyle::shorter);
    EXPECT_EQ(made.rawNotes(), (std::vector<RawNote>{{1000, "  keep me ", true}}));
    // An injected generator means no window is asked for: the fixed budget applies.
    EXPECT_FALSE(made.contextTokens().has_value());
    W::Settings zero;
    zero.contextTokens = 0;
    EXPECT_FALSE(writer(zero).contextTokens().has_value());
    EXPECT_EQ(OnDeviceNoteDefaults::style(true), NoteStyle::standard);
    EXPECT_EQ(OnDeviceNoteDefaults::style(false), NoteStyle::shorter);
    OnDeviceNoteDefaults::setStyle(NoteStyle::standard);
    EXPECT_EQ(W(settings).style(), NoteStyle::standard);
    OnDeviceNoteDefaults::setStyle(NoteStyle::shorter);
}

} // namespace
} // namespace lumivane
