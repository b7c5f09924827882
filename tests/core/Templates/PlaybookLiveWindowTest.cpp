#include "core/Templates/PlaybookLiveWindow.h"

#include "core/Templates/MeetingPlaybookCatalog.h"
#include "core/base/Text.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TranscriptSegment ending(std::int64_t end, std::string text = "x") {
    return TranscriptSegment{0, end, AudioChannel::system, "Ana", std::move(text)};
}

std::vector<std::int64_t> ends(const std::vector<TranscriptSegment>& lines) {
    std::vector<std::int64_t> out;
    for (const auto& line : lines) out.push_back(line.endMilliseconds);
    return out;
}

TEST(PlaybookLiveWindow, Minutes) {
    EXPECT_EQ(PlaybookLiveWindow::minutes("what-did-i-miss"), std::nullopt);
    EXPECT_EQ(PlaybookLiveWindow::minutes("explain-term"), 3);
    EXPECT_EQ(PlaybookLiveWindow::minutes("turn-into-task"), 3);
    EXPECT_EQ(PlaybookLiveWindow::minutes("suggest-question"), 5);
    EXPECT_EQ(PlaybookLiveWindow::minutes("6F1C0E5A-0000-4000-8000-000000000001"), 5);
}

TEST(PlaybookLiveWindow, SegmentsEndingAfterTheCutOff) {
    const std::vector<TranscriptSegment> lines{ending(0), ending(240'000), ending(300'000), ending(600'000)};
    EXPECT_EQ(ends(PlaybookLiveWindow::segments(lines, 5)), std::vector<std::int64_t>{600'000});
    EXPECT_EQ(ends(PlaybookLiveWindow::segments(lines, std::nullopt)), ends(lines));
    EXPECT_TRUE(PlaybookLiveWindow::segments({}, 5).empty());
    // The latest end counts, not the last line's.
    const std::vector<TranscriptSegment> unordered{ending(600'000), ending(200'000), ending(400'000)};
    EXPECT_EQ(ends(PlaybookLiveWindow::segments(unordered, 5)), (std::vector<std::int64_t>{600'000, 400'000}));
}

TEST(PlaybookLiveWindow, NewestWithinTheBudget) {
    const auto asText = [](const TranscriptSegment& s) { return s.text; };
    const std::vector<TranscriptSegment> twenty{ending(1, std::string(20, 'a')), ending(2, std::string(20, 'b')),
                                                ending(3, std::string(20, 'c'))};
    EXPECT_EQ(ends(PlaybookLiveWindow::newest(twenty, 10, asText)), std::vector<std::int64_t>{3});
    EXPECT_EQ(ends(PlaybookLiveWindow::newest(twenty, 42, asText)), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(ends(PlaybookLiveWindow::newest(twenty, 63, asText)), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_TRUE(PlaybookLiveWindow::newest({}, 10, asText).empty());
    // Characters, not bytes.
    const std::vector<TranscriptSegment> accented{ending(1, "é"), ending(2, "ü")};
    EXPECT_EQ(ends(PlaybookLiveWindow::newest(accented, 4, asText)), (std::vector<std::int64_t>{1, 2}));
}

TEST(MeetingPlaybookCatalog, BuiltInsTheOtherFeaturesName) {
    struct Case {
        const MeetingPlaybook& playbook;
        std::string id;
        std::size_t promptLength;
    };
    const std::vector<Case> cases{{MeetingPlaybookCatalog::whatDidIMiss(), "what-did-i-miss", 187},
                                  {MeetingPlaybookCatalog::explainTerm(), "explain-term", 693},
                                  {MeetingPlaybookCatalog::turnIntoTask(), "turn-into-task", 617},
                                  {MeetingPlaybookCatalog::allOpenTodos(), "all-open-todos", 463}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.playbook.id, c.id);
        EXPECT_EQ(graphemeCount(c.playbook.promptBody), c.promptLength) << c.id;
        EXPECT_EQ(c.playbook.engine, PlaybookEngine::automatic);
        EXPECT_FALSE(c.playbook.prefersThisDevice);
    }
    EXPECT_EQ(MeetingPlaybookCatalog::allOpenTodos().category, PlaybookCategory::acrossMeetings);
    EXPECT_EQ(MeetingPlaybookCatalog::explainTerm().reads, PlaybookReads::live);
}

} // namespace
} // namespace lumivane
