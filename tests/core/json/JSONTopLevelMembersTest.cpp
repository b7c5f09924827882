#include "core/json/JSONTopLevelMembers.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Member = JSONTopLevelMembers::Member;

TEST(JSONTopLevelMembers, SplitsRawMembers) {
    const auto members = JSONTopLevelMembers::members(R"(  {"a" : 1 , "z\"q" : {"x": ["}", 2]}, "s":"a\"}" })");
    ASSERT_TRUE(members);
    EXPECT_EQ(*members, (std::vector<Member>{{"a", "\"a\"", "1"}, {"z\"q", "\"z\\\"q\"", R"({"x": ["}", 2]})"}, {"s", "\"s\"", R"("a\"}")"}}));
}

TEST(JSONTopLevelMembers, AcceptsAndRefusesAsTheScannerRules) {
    struct Case {
        const char* text;
        std::optional<std::size_t> count;
    };
    for (const auto& c : std::vector<Case>{{"{}", 0},
                                          {"  {\"a\":1,}", 1},
                                          {"{\"a\":1} trailing", 1},
                                          {"{\"a\":,\"b\":1}", 2},
                                          {"[1]", std::nullopt},
                                          {"", std::nullopt},
                                          {"   ", std::nullopt},
                                          {"{\"a\" 1}", std::nullopt},
                                          {"{\"a\":\"open", std::nullopt},
                                          {"{\"a\":{\"b\":1}", std::nullopt},
                                          {"{\"a\":1", std::nullopt},
                                          {"{a:1}", std::nullopt}}) {
        const auto members = JSONTopLevelMembers::members(c.text);
        EXPECT_EQ(members.has_value(), c.count.has_value()) << c.text;
        if (members && c.count) {
            EXPECT_EQ(members->size(), *c.count) << c.text;
        }
    }
    const auto escaped = JSONTopLevelMembers::members(R"({"a\u0062":2})");
    ASSERT_TRUE(escaped);
    EXPECT_EQ((*escaped)[0].key, "ab");
    EXPECT_EQ((*escaped)[0].keyToken, R"("a\u0062")");
}

TEST(JSONTopLevelMembers, RendersInByteOrderKeepingEqualKeysInTheirOrder) {
    const std::vector<Member> members{{"b", "\"b\"", "1"}, {"Z", "\"Z\"", "2"}, {"b", "\"b\"", "3"}, {"a", "\"a\"", "[]"}};
    EXPECT_EQ(JSONTopLevelMembers::render(members), "{\n  \"Z\" : 2,\n  \"a\" : [],\n  \"b\" : 1,\n  \"b\" : 3\n}");
}

} // namespace
} // namespace lumivane
