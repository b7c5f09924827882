#include "core/AIProviders/AIEnhancementService.h"
#include "core/AIProviders/FakeProvider.h"
#include "core/concurrency/ManualMainExecutor.h"

#include <gtest/gtest.h>

#include <future>
#include <set>

namespace lumivane {
namespace {

using Service = AIEnhancementService;
using testing::FakeProvider;
using testing::TestHttpServer;

class KeptSet final : public KeptMeetingLookup {
public:
    bool isKeptOnDevice(const Uuid& id) const override {
        std::lock_guard guard(mutex_);
        return kept_.count(id) > 0;
    }
    void keep(const Uuid& id) {
        std::lock_guard guard(mutex_);
        kept_.insert(id);
    }

private:
    mutable std::mutex mutex_;
    std::set<Uuid> kept_;
};

std::string chunk(const std::string& text) {
    return "data: " + nlohmann::json{{"choices", {{{"delta", {{"content", text}}}}}}}.dump() + "\n\n";
}

ProviderTarget target(EnhancementProvider provider, std::string key = "sk-test-key") {
    ProviderTarget t;
    t.provider = provider;
    t.model = "model-1";
    t.apiKey = std::move(key);
    return t;
}

template <typename F>
std::exception_ptr failureOf(F&& work) {
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

AIEnhancementError enhancementError(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AIEnhancementError& caught) {
        return caught;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "other error: " << other.what();
    }
    ADD_FAILURE() << "no AIEnhancementError";
    return AIEnhancementError::emptyComposedNote();
}

TEST(ProviderRequests, StreamedAnswerFromTheCustomEndpointInAwkwardPiecesOnTheMainThread) {
    FakeProvider provider(TestHttpServer::Scheme::http);
    const std::string first = chunk("Hel");
    const std::string second = chunk("lo caf\xC3\xA9");
    const auto cut = second.find("\xC3") + 1;  // inside the two bytes of one character
    provider.replyEvents({first.substr(0, 7), first.substr(7) + ": comment\r\n" + second.substr(0, cut),
                          second.substr(cut, 3), second.substr(cut + 3), "data: [DO", "NE]\n\n"});
    auto session = provider.session();
    auto main = std::make_shared<ManualMainExecutor>();
    session.main = main;
    auto t = target(EnhancementProvider::custom);
    t.customBaseURL = "http://localhost:" + std::to_string(provider.port()) + "/";

    std::vector<std::string> pieces;
    std::vector<bool> onMain;
    auto done = std::async(std::launch::async, [&] {
        Service::streamAnswer(*CloudAIClearance::noContent(), t, "Hello?", {}, session, [&](const std::string& piece) {
            pieces.push_back(piece);
            onMain.push_back(main->isCurrent());
        });
    });
    ASSERT_TRUE(main->runUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                               std::chrono::seconds(20)));
    done.get();
    EXPECT_EQ(pieces, (std::vector<std::string>{"Hel", "lo caf\xC3\xA9"}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));

    const auto requests = provider.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/chat/completions");
    EXPECT_EQ(requests[0].header("Accept"), "text/event-stream");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-test-key");
    EXPECT_EQ(requests[0].json()["stream"], true);

    const auto entries = session.recorder->allEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].feature, NetworkFeature::aiKey);
    EXPECT_EQ(entries[0].purpose, NetworkPurpose::ask);
    EXPECT_EQ(entries[0].provider, "Custom endpoint");
    EXPECT_EQ(entries[0].host, "localhost");
    EXPECT_EQ(entries[0].outcome, NetworkEntry::Outcome::answered);

    t.customBaseURL = "http://127.0.0.1:" + std::to_string(provider.port());
    const auto refused = failureOf([&] {
        Service::streamAnswer(*CloudAIClearance::noContent(), t, "Hello?", {}, session, [](const std::string&) {});
    });
    EXPECT_EQ(enhancementError(refused), AIEnhancementError::invalidEndpoint());
    EXPECT_EQ(provider.requestCount(), 1u);
}

TEST(ProviderRequests, AnthropicStreamOverHttpsWithItsHeaders) {
    FakeProvider provider;
    provider.replyEvents({"event: message_start\ndata: {\"type\":\"message_start\"}\n\n",
                          "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"thinking_delta\",\"thinking\":\"hm\"}}\n\n",
                          "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Yes.\"}}\n\n",
                          "data: {\"type\":\"message_stop\"}\n\n"});
    auto t = target(EnhancementProvider::anthropic);
    t.workspaceID = "ws-9";
    std::string text;
    Service::streamAnswer(*CloudAIClearance::noContent(), t, "Q", {{ChatMessage::Role::user, "Earlier"}, {ChatMessage::Role::assistant, "Said"}},
                          provider.session(), [&](const std::string& piece) { text += piece; });
    EXPECT_EQ(text, "Yes.");
    const auto request = provider.requests().at(0);
    EXPECT_EQ(request.path, "/v1/messages");
    EXPECT_EQ(request.header("x-api-key"), "sk-test-key");
    EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(request.header("anthropic-workspace-id"), "ws-9");
    EXPECT_EQ(request.header("Authorization"), "");
    EXPECT_EQ(request.json()["messages"].size(), 3u);
}

TEST(ProviderRequests, ReasoningRefusalIsRetriedForOpenAIButNotForGoogle) {
    const std::string refusal = R"({"error":{"message":"Unsupported parameter: 'reasoning_effort'","param":"REASONING_EFFORT"}})";
    FakeProvider openAI;
    openAI.replyJSON(400, refusal);
    openAI.replyEvents({chunk("fine"), "data: [DONE]\n\n"});
    auto t = target(EnhancementProvider::openAI);
    t.thinking = true;
    std::string text;
    Service::streamAnswer(*CloudAIClearance::noContent(), t, "Q", {}, openAI.session(),
                          [&](const std::string& piece) { text += piece; });
    EXPECT_EQ(text, "fine");
    const auto requests = openAI.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].json()["reasoning_effort"], "high");
    EXPECT_FALSE(requests[1].json().contains("reasoning_effort"));

    FakeProvider google;
    google.replyJSON(400, R"({"error":{"param":"reasoning_effort"}})");
    t.provider = EnhancementProvider::google;
    const auto error = enhancementError(failureOf([&] {
        Service::streamAnswer(*CloudAIClearance::noContent(), t, "Q", {}, google.session(), [](const std::string&) {});
    }));
    EXPECT_STREQ(error.what(), "The provider returned an error (HTTP 400): reasoning_effort");
    EXPECT_EQ(google.requestCount(), 1u);
    EXPECT_EQ(google.requests()[0].path, "/v1beta/openai/chat/completions");
}

TEST(ProviderRequests, StreamingRefusedFallsBackToOneWholeReply) {
    FakeProvider provider;
    provider.replyJSON(422, R"({"error":{"message":"stream is not supported here"}})");
    provider.replyJSON(200, R"({"choices":[{"message":{"content":"Whole answer"}}]})");
    std::vector<std::string> pieces;
    Service::streamAnswer(*CloudAIClearance::noContent(), target(EnhancementProvider::xai), "Q", {}, provider.session(),
                          [&](const std::string& piece) { pieces.push_back(piece); });
    EXPECT_EQ(pieces, std::vector<std::string>{"Whole answer"});
    const auto requests = provider.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].json().contains("stream"));
}

TEST(ProviderRequests, OneWholeJSONReplyToAStreamedRequest) {
    FakeProvider provider;
    provider.reply({200, "Application/JSON; charset=utf-8", {R"({"choices":[{"message":{"content":"All at once"}}]})"}});
    std::vector<std::string> pieces;
    Service::streamAnswer(*CloudAIClearance::noContent(), target(EnhancementProvider::openAI), "Q", {},
                          provider.session(), [&](const std::string& piece) { pieces.push_back(piece); });
    EXPECT_EQ(pieces, std::vector<std::string>{"All at once"});
}

TEST(ProviderRequests, StreamEndings) {
    struct Case {
        std::vector<std::string> chunks;
        std::optional<bool> endedWithMarker;  // none: fails
        std::string error;
    };
    const Case cases[] = {
        {{chunk("Partial")}, false, ""},
        {{chunk("Partial"), "data: [DONE]"}, false, ""},
        {{"data: [DONE]\n\n"}, std::nullopt, "The provider returned no note text. The local Smart Note is untouched."},
        {{chunk("a"), "data: {\"error\":{\"message\":\"Overloaded\"}}\n\n"}, std::nullopt,
         "The provider refused the request: Overloaded"},
        {{"data: {\"error\":{}}\n\n"}, std::nullopt, "The provider refused the request: the answer stopped part way through."},
    };
    for (const auto& c : cases) {
        FakeProvider provider;
        provider.replyEvents(c.chunks);
        bool result = false;
        const auto error = failureOf([&] {
            result = Service::streamWithRetries(*CloudAIClearance::noContent(), target(EnhancementProvider::openAI), "Q",
                                                {}, provider.session(), NetworkPurpose::ask, [](const std::string&) {});
        });
        if (c.endedWithMarker) {
            EXPECT_FALSE(error);
            EXPECT_EQ(result, *c.endedWithMarker);
        } else {
            EXPECT_STREQ(enhancementError(error).what(), c.error.c_str());
        }
    }
}

TEST(ProviderRequests, UnauthorisedIsAClearErrorWithoutTheKey) {
    const std::string key = "sk-live-SECRET42";
    FakeProvider provider;
    provider.replyJSON(401, R"({"error":{"type":"invalid_request_error","code":")" + key +
                                R"(","message":"Incorrect API key provided: )" + key + R"("}})");
    const auto session = provider.session();
    const auto error = enhancementError(failureOf([&] {
        Service::streamAnswer(*CloudAIClearance::noContent(), target(EnhancementProvider::openAI, key), "Q", {}, session,
                              [](const std::string&) {});
    }));
    EXPECT_EQ(error.status(), 401);
    EXPECT_STREQ(error.what(), "The provider returned an error (HTTP 401): invalid_request_error, [redacted]");
    EXPECT_EQ(std::string(error.what()).find(key), std::string::npos);
    for (const auto& entry : session.recorder->allEntries()) EXPECT_EQ(entry.toJSON().dump().find(key), std::string::npos);
}

TEST(ProviderRequests, ServerErrorsAndRateLimitsAreHttpFailuresWithoutARetryHere) {
    for (const int status : {429, 500, 503}) {
        FakeProvider provider;
        provider.replyJSON(status, R"({"error":{"type":"overloaded_error","message":"busy"}})");
        const auto error = enhancementError(failureOf([&] {
            Service::streamAnswer(*CloudAIClearance::noContent(), target(EnhancementProvider::anthropic), "Q", {},
                                  provider.session(), [](const std::string&) {});
        }));
        EXPECT_EQ(error, AIEnhancementError::httpFailure(status, "overloaded_error"));
        EXPECT_EQ(provider.requestCount(), 1u);
    }
}

TEST(ProviderRequests, AKeptMeetingNeverReachesTheProvider) {
    FakeProvider provider;
    const auto session = provider.session();
    auto library = std::make_shared<KeptSet>();
    const Uuid meeting = Uuid::random();
    library->keep(meeting);
    EXPECT_THROW(CloudAIGate::clear({meeting}, library), MeetingIsKeptOnDevice);

    // Cleared first, kept before the request leaves: nothing is sent and nothing is logged.
    auto readable = std::make_shared<KeptSet>();
    const Uuid other = Uuid::random();
    const auto clearance = CloudAIGate::clear({other}, readable);
    readable->keep(other);
    CloudAIGate::meetingBecameKept(other);
    const auto plan = Service::buildRequestPlan(*clearance, {.provider = EnhancementProvider::openAI, .model = "m", .prompt = "p"},
                                                session.hosts);
    EXPECT_THROW(Service::send(plan, *clearance, EnhancementProvider::openAI, session, NetworkPurpose::note),
                 MeetingIsKeptOnDevice);
    EXPECT_THROW(Service::streamAnswer(*clearance, target(EnhancementProvider::openAI), "p", {}, session,
                                       [](const std::string&) {}),
                 MeetingIsKeptOnDevice);
    EXPECT_EQ(provider.requestCount(), 0u);
    EXPECT_TRUE(session.recorder->allEntries().empty());
}

TEST(ProviderRequests, AMeetingKeptWhileItsAnswerStreamsStopsTheTransfer) {
    FakeProvider provider;
    provider.reply({200, "text/event-stream", {chunk("Start")}, std::chrono::milliseconds(0), /*endless=*/true});
    const auto session = provider.session();
    auto library = std::make_shared<KeptSet>();
    const Uuid meeting = Uuid::random();
    const auto clearance = CloudAIGate::clear({meeting}, library);

    std::promise<void> firstText;
    auto answered = std::async(std::launch::async, [&] {
        return failureOf([&] {
            bool told = false;
            Service::streamAnswer(*clearance, target(EnhancementProvider::openAI), "Q", {}, session,
                                  [&](const std::string&) {
                                      if (!told) firstText.set_value();
                                      told = true;
                                  });
        });
    });
    ASSERT_EQ(firstText.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    library->keep(meeting);
    CloudAIGate::meetingBecameKept(meeting);
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto error = answered.get();
    try {
        std::rethrow_exception(error);
    } catch (const MeetingIsKeptOnDevice& kept) {
        EXPECT_EQ(kept.ids(), std::vector<Uuid>{meeting});
        EXPECT_EQ(kept.errorDescription(), "This meeting is kept on this computer.");
    } catch (...) {
        ADD_FAILURE() << "another error";
    }
    const auto entries = session.recorder->allEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].outcome, NetworkEntry::Outcome::answered);
    EXPECT_EQ(entries[0].meetingIDs, std::vector<Uuid>{meeting});
    EXPECT_THROW(CloudAIGate::clear({meeting}, library), MeetingIsKeptOnDevice);
    EXPECT_EQ(provider.requestCount(), 1u);
}

TEST(ProviderRequests, SendReturnsTheBodyAndShowsErrorRepliesToTheAction) {
    FakeProvider provider;
    provider.replyJSON(200, R"({"choices":[{"message":{"content":"ok"}}]})");
    provider.replyJSON(500, R"({"error":{"type":"server_error","message":"meeting text here"}})");
    const auto session = provider.session();
    const auto clearance = CloudAIClearance::noContent();
    const auto plan = Service::buildRequestPlan(*clearance, {.provider = EnhancementProvider::openAI, .model = "m", .prompt = "p"},
                                                session.hosts);
    std::vector<std::string> seen;
    const auto action = [&](const std::string& body) { seen.push_back(body); };
    EXPECT_EQ(Service::extractMarkdown(EnhancementProvider::openAI,
                                       Service::send(plan, *clearance, EnhancementProvider::openAI, session,
                                                     NetworkPurpose::keyTest, action)),
              "ok");
    const auto error = enhancementError(failureOf([&] {
        Service::send(plan, *clearance, EnhancementProvider::openAI, session, NetworkPurpose::keyTest, action);
    }));
    EXPECT_EQ(error, AIEnhancementError::httpFailure(500, "server_error"));
    EXPECT_EQ(seen.size(), 2u);
    const auto entries = session.recorder->allEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].outcome, NetworkEntry::Outcome::answered);
    EXPECT_EQ(entries[1].provider, "OpenAI");
    EXPECT_EQ(entries[1].host, "127.0.0.1");
}

TEST(ProviderRequests, CallerCancellationStopsAStream) {
    FakeProvider provider;
    provider.reply({200, "text/event-stream", {chunk("Start")}, std::chrono::milliseconds(0), true});
    auto session = provider.session();
    std::stop_source stop;
    session.stop = stop.get_token();
    auto answered = std::async(std::launch::async, [&] {
        return failureOf([&] {
            Service::streamAnswer(*CloudAIClearance::noContent(), target(EnhancementProvider::openAI), "Q", {}, session,
                                  [&](const std::string&) { stop.request_stop(); });
        });
    });
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto error = answered.get();
    ASSERT_TRUE(error);
    bool cancelled = false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const UrlError& urlError) {
        cancelled = urlError.code() == UrlErrorCode::cancelled;
    } catch (...) {
    }
    EXPECT_TRUE(cancelled);
}

} // namespace
} // namespace lumivane
