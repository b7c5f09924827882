#include "core/NoteFiles/NoteFileSource.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using namespace NoteFileSource;

TEST(NoteFileContract, WritesTheExactShapes)
{
    Document weekly{"Weekly", {"Monday"}, {Block::makeHeading("Actions")}, {}};
    EXPECT_EQ(weekly.contractJSON(), R"({"blocks":[{"heading":"Actions"}],"meta":["Monday"],"title":"Weekly"})");

    EXPECT_EQ((Document{"T", {}, {}, {}}).contractJSON(), R"({"blocks":[],"meta":[],"title":"T"})");

    ListBlock decisions{ListBlock::Kind::decisions,
                        {ListItem{{Inline::plain("Ship")}, std::nullopt, {}},
                         ListItem{{Inline::strong("Fix"), Inline::time("1:05")}, false, {{Inline::plain("sub")}}}}};
    Document full{"Café/Plan",
                  {},
                  {Block::makeList(decisions),
                   Block::makeParagraph({Inline::link("label text", std::nullopt), Inline::link("site", "https://a.b/c")})},
                  {TranscriptLine{"Ana", "0:05", "Hi \"all\""}}};
    EXPECT_EQ(full.contractJSON(),
              R"({"blocks":[{"items":[{"content":[{"text":"Ship"}]},{"checked":false,"children":[[{"text":"sub"}]],)"
              R"("content":[{"strong":"Fix"},{"time":"1:05"}]}],"list":"decisions"},)"
              R"({"paragraph":[{"link":"label text"},{"link":"site","url":"https:\/\/a.b\/c"}]}],)"
              R"("meta":[],"title":"Café\/Plan","transcript":[{"speaker":"Ana","text":"Hi \"all\"","time":"0:05"}]})");
}

TEST(NoteFileContract, FormatsTimes)
{
    EXPECT_EQ(timeText(65), "1:05");
    EXPECT_EQ(timeText(0), "0:00");
    EXPECT_EQ(timeText(3599), "59:59");
    EXPECT_EQ(timeText(3600), "1:00:00");
    EXPECT_EQ(timeText(36'061), "10:01:01");
}

} // namespace
} // namespace lumivane
