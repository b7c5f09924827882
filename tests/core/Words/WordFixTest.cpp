#include "core/Words/WordFix.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

WordFix fixWith(std::vector<std::string> heardAs, std::string writeAs, WordFix::Kind kind = WordFix::Kind::fix)
{
    return WordFix(Uuid::random(), kind, std::move(heardAs), std::move(writeAs), std::nullopt, false, false,
                   Instant::fromSecondsSince1970(1'700'000'000));
}

std::string repeated(std::string_view piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

TEST(WordFix, CleansPhrasesToWordsJoinedBySingleBlanks)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"   ", ""},
        {"\x01\x02\x7f", ""},
        {"one \a\a two", "one two"},
        {"  Ana\t Lu\r\nísa \n", "Ana Lu ísa"},
        {"a\xc2\xa0" "b", "a b"},   // a non-breaking space separates
        {"wo\trd", "wo rd"},
        {"a\xc2\x85" "b", "a b"},   // C1 control
        {"\"Dr. O'Neil\"", "\"Dr. O'Neil\""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(WordFix::cleanedPhrase(input), expected) << input;
    }
}

TEST(WordFix, NormalisesWithinItsLimits)
{
    EXPECT_FALSE(fixWith({"x"}, std::string(121, 'a')).normalized());
    EXPECT_TRUE(fixWith({"x"}, std::string(120, 'a')).normalized());
    EXPECT_TRUE(fixWith({"x"}, repeated("é", 120)).normalized());
    EXPECT_TRUE(fixWith({"x"}, repeated("👩‍💻", 120)).normalized());
    EXPECT_FALSE(fixWith({"x"}, " \t ").normalized());

    const auto merged = fixWith({"  Ana  Luisa", "ana luisa", "ANA LUISA "}, " Ana-Luísa ").normalized();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->heardAs, (std::vector<std::string>{"Ana Luisa"}));
    EXPECT_EQ(merged->writeAs, "Ana-Luísa");

    std::vector<std::string> many;
    for (int i = 0; i < 21; ++i) {
        many.push_back("phrase " + std::to_string(i));
    }
    EXPECT_FALSE(fixWith(many, "X").normalized());
    many.back() = "PHRASE 0";
    const auto twenty = fixWith(many, "X").normalized();
    ASSERT_TRUE(twenty);
    EXPECT_EQ(twenty->heardAs.size(), 20u);

    EXPECT_FALSE(fixWith({" ", "\n"}, "Zed").normalized());
    const auto spelling = fixWith({" ", "\n"}, "Zed", WordFix::Kind::spelling).normalized();
    ASSERT_TRUE(spelling);
    EXPECT_TRUE(spelling->heardAs.empty());

    EXPECT_EQ(twenty->normalized(), twenty);
}

TEST(WordFix, KindsHaveTheirRawValues)
{
    EXPECT_EQ(rawValue(WordFix::Kind::spelling), "spelling");
    EXPECT_EQ(fromRaw<WordFix::Kind>("fix"), WordFix::Kind::fix);
    EXPECT_EQ(fromRaw<WordFix::Kind>("Fix"), std::nullopt);
    const auto created = Instant::fromSecondsSince1970(5);
    EXPECT_EQ(WordFix(Uuid::random(), WordFix::Kind::fix, {}, "a", std::nullopt, false, false, created).updatedAt, created);
}

} // namespace
} // namespace lumivane
