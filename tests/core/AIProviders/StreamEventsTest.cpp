#include "core/AIProviders/AIEnhancementService.h"
#include "core/AIProviders/SSELineSplitter.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Lines = std::vector<std::string>;

TEST(SSELineSplitter, LineEndings) {
    EXPECT_EQ(SSELineSplitter::lines("a\r\nb\n"), (Lines{"a", "b"}));
    EXPECT_EQ(SSELineSplitter::lines("a\rb"), (Lines{"a", "b"}));
    EXPECT_EQ(SSELineSplitter::lines("a\r\r\n"), (Lines{"a", ""}));
    EXPECT_EQ(SSELineSplitter::lines("\n\n"), (Lines{"", ""}));
    EXPECT_EQ(SSELineSplitter::lines("ok\xff\n"), (Lines{"ok\xEF\xBF\xBD"}));
    SSELineSplitter splitter;
    EXPECT_EQ(splitter.finish(), std::nullopt);
}

TEST(SSELineSplitter, CharacterSplitAcrossPiecesStaysWhole) {
    SSELineSplitter splitter;
    const std::string text = "caf\xC3\xA9\n";
    std::optional<std::string> line;
    for (const char c : text) line = splitter.append(static_cast<std::uint8_t>(c));
    EXPECT_EQ(line, "caf\xC3\xA9");
}

TEST(AskStreamParser, Lines) {
    using E = AskStreamEvent;
    const auto chat = EnhancementProvider::openAI;
    const auto claude = EnhancementProvider::anthropic;
    struct Case {
        std::string line;
        EnhancementProvider provider;
        std::optional<E> event;
    };
    const Case cases[] = {
        {"data: [DONE]", chat, E::finished()},
        {"data:[DONE]  ", chat, E::finished()},
        {"data:   ", chat, std::nullopt},
        {"event: message", chat, std::nullopt},
        {": keep-alive", chat, std::nullopt},
        {R"(data: {"choices":[{"delta":{"content":"Hel"}}]})", chat, E::textPiece("Hel")},
        {R"(data: {"choices":[{"delta":{"content":""}}]})", chat, std::nullopt},
        {R"(data: {"choices":[{"delta":{"content":null}}]})", chat, std::nullopt},
        {R"(data: {"choices":[]})", chat, std::nullopt},
        {R"(data: {"choices":[{"delta":{"content":"x"}}]})", claude, std::nullopt},
        {R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi"}})", claude, E::textPiece("Hi")},
        {R"(data: {"type":"content_block_delta","delta":{"type":"thinking_delta","thinking":"hm"}})", claude, std::nullopt},
        {R"(data: {"type":"message_delta","delta":{"stop_reason":"end_turn"}})", claude, std::nullopt},
        {R"(data: {"type":"message_delta","delta":{"stop_reason":"refusal"}})", claude, E::refused()},
        {R"(data: {"type":"message_stop"})", claude, E::finished()},
        {R"(data: {"error":{"message":"Overloaded"}})", chat, E::failed("Overloaded")},
        {R"(data: {"type":"error","error":{"message":"Overloaded"}})", claude, E::failed("Overloaded")},
        {R"(data: {"error":{"code":5}})", claude, E::failed("")},
        {R"(data: {"error":"boom"})", chat, E::failed("boom")},
        {R"(data: {"error":7,"choices":[{"delta":{"content":"still"}}]})", chat, E::textPiece("still")},
        {"data: not json", chat, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(AskStreamParser::event(c.line, c.provider), c.event) << c.line;
}

} // namespace
} // namespace lumivane
