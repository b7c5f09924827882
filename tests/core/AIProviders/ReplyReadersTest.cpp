#include "core/AIProviders/AIEnhancementService.h"
#include "core/NetworkLog/HttpClient.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Service = AIEnhancementService;
constexpr auto openAI = EnhancementProvider::openAI;
constexpr auto anthropic = EnhancementProvider::anthropic;

template <typename F>
AIEnhancementError caught(F&& work) {
    try {
        work();
    } catch (const AIEnhancementError& error) {
        return error;
    }
    ADD_FAILURE() << "no AIEnhancementError";
    return AIEnhancementError::emptyComposedNote();
}

TEST(ReplyReaders, TextOfBothFamilies) {
    EXPECT_EQ(Service::extractMarkdown(openAI, R"({"choices":[{"message":{"content":" Hi "}}]})"), " Hi ");
    EXPECT_EQ(Service::extractMarkdown(anthropic,
                                       R"({"content":[{"type":"text","text":"One "},{"type":"thinking","thinking":"x"},{"type":"text","text":"two"}]})"),
              "One two");
    EXPECT_EQ(caught([] { Service::extractMarkdown(openAI, R"({"choices":[{"message":{"content":"   "}}]})"); }),
              AIEnhancementError::emptyResponse());
    EXPECT_EQ(caught([] { Service::extractMarkdown(openAI, R"({"choices":[],"stop_reason":"refusal"})"); }),
              AIEnhancementError::providerRefused(
                  "the provider declined to process this meeting. Your local note is unaffected."));
    EXPECT_EQ(caught([] { Service::extractMarkdown(openAI, "[1]"); }), AIEnhancementError::unreadableResponse());
}

TEST(ReplyReaders, TextWinsForMarkdownWhileRefusalWinsForStructuredNotes) {
    const std::string both = R"({"choices":[{"message":{"content":"{\"title\":\"T\"}"}}],"error":{"message":"Overloaded"}})";
    EXPECT_EQ(Service::extractMarkdown(openAI, both), R"({"title":"T"})");
    EXPECT_EQ(caught([&] { Service::extractMeetingNotes(openAI, both); }),
              AIEnhancementError::providerRefused("Overloaded"));
}

TEST(ReplyReaders, StructuredNotesFromToolUseAndText) {
    const std::string notes = R"({"title":"Plan","topics":[],"decisions":[],"actions":[],"questions":[]})";
    const auto fromTool = Service::extractMeetingNotes(
        anthropic, R"({"content":[{"type":"text","text":"x"},{"type":"tool_use","input":)" + notes + "}]}");
    EXPECT_EQ(fromTool.title, "Plan");
    const auto fromText = Service::extractMeetingNotes(
        anthropic, nlohmann::json{{"content", {{{"type", "text"}, {"text", notes}}}}}.dump());
    EXPECT_EQ(fromText.title, "Plan");
    EXPECT_EQ(caught([] { Service::extractMeetingNotes(anthropic, R"({"content":[{"type":"tool_use","input":"no"}]})"); }),
              AIEnhancementError::structuredDecodingFailed("the notes tool returned no notes."));
    EXPECT_EQ(caught([] { Service::extractMeetingNotes(openAI, R"({"choices":[{"message":{"content":"{\"title\":3}"}}]})"); })
                  .which(),
              AIEnhancementError::Case::structuredDecodingFailed);
}

TEST(ReplyReaders, Metadata) {
    EXPECT_EQ(Service::responseMetadata(openAI, R"({"choices":[{"finish_reason":"stop"}],"usage":{"completion_tokens":12}})"),
              (Service::ResponseMetadata{"stop", "12"}));
    EXPECT_EQ(Service::responseMetadata(openAI, R"({"choices":[{"finish_reason":"tool_calls"}],"usage":{"output_tokens":-1}})"),
              (Service::ResponseMetadata{"unknown", "unknown"}));
    EXPECT_EQ(Service::responseMetadata(anthropic, R"({"stop_reason":"end_turn","usage":{"output_tokens":1.5}})"),
              (Service::ResponseMetadata{"end_turn", "unknown"}));
    EXPECT_EQ(Service::responseMetadata(anthropic, "garbage"), (Service::ResponseMetadata{}));
}

TEST(ReplyReaders, SafeErrorDetailKeepsShortTokensOnly) {
    struct Case {
        std::string body;
        std::string detail;
    };
    const std::string longType(65, 'a');
    const Case cases[] = {
        {R"({"error":{"type":"invalid_request_error","code":400,"param":"reasoning_effort","message":"Meeting about Project Falcon: Reasoning_Effort unsupported"}})",
         "invalid_request_error, 400, reasoning_effort"},
        {R"({"error":{"type":")" + longType + R"(","code":"bad code","status":"a:b","message":"stream is not supported"}})", "stream"},
        {R"([{"error":{"code":429,"status":"RESOURCE_EXHAUSTED","message":"Quota"}}])", "429, RESOURCE_EXHAUSTED"},
        {R"({"error":"overloaded_error","code":"overloaded_error"})", "overloaded_error"},
        {"", ""},
        {"<html>502</html>", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Service::safeErrorDetail(c.body), c.detail) << c.body;
    EXPECT_EQ(Service::errorMessage(R"({"error":{"message":"Bad key sk-1"}})"), "Bad key sk-1");
    EXPECT_EQ(Service::errorMessage(R"({"error":"x"})"), "");
}

TEST(ReplyReaders, SanitizedErrorsNeverCarryTheKey) {
    const std::string key = "sk-SECRET-123";
    const auto rethrow = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& caughtError) {
            return std::string(caughtError.what());
        }
    };
    const auto refused = Service::sanitizedError(
        std::make_exception_ptr(AIEnhancementError::providerRefused("bad key sk-SECRET-123")), " " + key + "\n");
    EXPECT_EQ(rethrow(refused), "The provider refused the request: bad key [redacted]");

    const auto transport = Service::sanitizedError(
        std::make_exception_ptr(UrlError(UrlErrorCode::timedOut, "timed out for sk-SECRET-123")), key);
    try {
        std::rethrow_exception(transport);
    } catch (const UrlError& error) {
        EXPECT_EQ(error.code(), UrlErrorCode::timedOut);
        EXPECT_STREQ(error.what(), "timed out for [redacted]");
    }
    const auto other = Service::sanitizedError(std::make_exception_ptr(std::runtime_error("x sk-SECRET-123 y")), key);
    try {
        std::rethrow_exception(other);
    } catch (const AIEnhancementDomainError& error) {
        EXPECT_STREQ(error.what(), "x [redacted] y");
    }
    const auto blankKey = Service::sanitizedError(std::make_exception_ptr(std::runtime_error("a  b")), "  ");
    EXPECT_EQ(rethrow(blankKey), "a  b");
    const auto kept = std::make_exception_ptr(MeetingIsKeptOnDevice({}, false));
    EXPECT_EQ(Service::sanitizedError(kept, key), kept);
}

} // namespace
} // namespace lumivane
