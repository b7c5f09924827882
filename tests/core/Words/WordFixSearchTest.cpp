#include "WordFixTestSupport.h"

#include "core/Words/WordFixSearch.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::makeFix;

TEST(WordFixSearchTest, AlternateQueries) {
    const std::vector<WordFix> cupertino{makeFix(1, {"cooper tino"}, "Cupertino")};
    EXPECT_EQ(WordFixSearch::alternateQueries("Cupertino office", cupertino, 12),
              std::vector<std::string>{"cooper tino office"});
    EXPECT_EQ(WordFixSearch::alternateQueries("  cupertino  ", cupertino, 12), std::vector<std::string>{"cooper tino"});
    EXPECT_TRUE(WordFixSearch::alternateQueries("cooper tino", cupertino, 12).empty());
    EXPECT_TRUE(WordFixSearch::alternateQueries("   ", cupertino, 12).empty());
    EXPECT_EQ(WordFixSearch::alternateQueries("Cupertino", {makeFix(1, {"cooper tino", "Cooper  Tino"}, "Cupertino")}, 12).size(), 1u);

    const std::vector<WordFix> sigma{makeFix(2, {"sigma works"}, "Sygma Works")};
    EXPECT_EQ(WordFixSearch::alternateQueries("works", sigma, 12), std::vector<std::string>{"sigma works"});
    EXPECT_EQ(WordFixSearch::alternateQueries("sygma-works", sigma, 12), std::vector<std::string>{"sigma works"});

    const std::vector<WordFix> two{makeFix(1, {"cooper tino"}, "Cupertino"), makeFix(3, {"cupper tino"}, "Cupertino")};
    EXPECT_EQ(WordFixSearch::alternateQueries("Cupertino", two, 1), std::vector<std::string>{"cooper tino"});
    EXPECT_TRUE(WordFixSearch::alternateQueries("Qelmo", {makeFix(4, {}, "Qelmo", std::nullopt, 1, WordFix::Kind::spelling)}, 12).empty());
}

TEST(WordFixMigrationTest, TermsBecomeSpellingEntriesOneSecondApart) {
    const Instant now = Instant::fromSecondsSince1970(1'000'000);
    const auto made = WordFixMigration::spellings({"Zentrix", "zentrix", "", "Acme Corp", "Borelo", "a \t\t b"},
                                                  {makeFix(1, {"acme"}, "acme corp"), makeFix(2, {"b"}, "Borelo", testing::fixID(9))},
                                                  now);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0].writeAs, "Zentrix");
    EXPECT_EQ(made[0].createdAt, now);
    EXPECT_EQ(made[1].writeAs, "Borelo");
    EXPECT_EQ(made[1].createdAt, now + 4);
    EXPECT_EQ(made[2].writeAs, "a b");
    EXPECT_EQ(made[0].kind, WordFix::Kind::spelling);
    EXPECT_EQ(WordFixMigration::spellings({std::string(121, 'x'), std::string(120, 'y')}, {}, now).size(), 1u);
}

} // namespace
} // namespace lumivane
