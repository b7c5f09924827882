#include "LlmFixture.h"

#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace lumivane::testing {
namespace {

const LlmLibrary& lib() { return LlmLibrary::shared(); }

// One open handle on the tiny model.
class Handle {
public:
    explicit Handle(int32_t n_ctx = 512, int32_t n_batch = 64, int32_t n_threads = 2,
                    const std::filesystem::path& model = tinyModelPath(), bool swaFull = false)
    {
        int32_t error = 99;
        handle_ = lib().open(model.c_str(), n_ctx, n_batch, 0, n_threads, swaFull, &error);
        if (handle_ == nullptr || error != 0) {
            throw std::runtime_error("open failed with " + std::to_string(error));
        }
    }
    ~Handle() { lib().close(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    lv_llm* get() const { return handle_; }
    operator lv_llm*() const { return handle_; }

private:
    lv_llm* handle_ = nullptr;
};

TEST(LlmLibrary, ExportsExactlyItsThirteenFunctions)
{
    auto nm = ChildProcess::spawn({"nm", "-D", "--defined-only", LV_LLM_LIBRARY});
    const auto status = nm.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status && status->succeeded()) << nm.standardError();
    std::set<std::string> exported;
    std::istringstream lines(nm.standardOutput());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (!name.empty()) {
            exported.insert(name.substr(0, name.find('@')));
        }
    }
    const std::set<std::string> expected = {
        "lv_llm_engine_version", "lv_llm_open",    "lv_llm_close",   "lv_llm_n_ctx",
        "lv_llm_tokenize",       "lv_llm_cached",  "lv_llm_common",  "lv_llm_prime",
        "lv_llm_sampler",        "lv_llm_next",    "lv_llm_abort",   "lv_llm_clear",
        "lv_llm_set_threads"};
    EXPECT_EQ(exported, expected);
}

TEST(LlmLibrary, NamesTheLlamaReleaseItWasBuiltFrom)
{
    EXPECT_STREQ(lib().engine_version(), "llama.cpp-" LV_LLM_RELEASE);
}

TEST(LlmLibrary, OpenReportsWhyItFailed)
{
    int32_t error = 99;
    EXPECT_EQ(lib().open(tinyModelPath().c_str(), 0, 64, 0, 1, 0, &error), nullptr);
    EXPECT_EQ(error, -1);
    error = 99;
    EXPECT_EQ(lib().open(nullptr, 512, 64, 0, 1, 0, &error), nullptr);
    EXPECT_EQ(error, -1);
    error = 99;
    EXPECT_EQ(lib().open("/nonexistent/model.gguf", 512, 64, 0, 1, 0, &error), nullptr);
    EXPECT_EQ(error, -2);

    // A file that is not a model.
    const auto notAModel = tinyModelPath().parent_path() / "not-a-model.gguf";
    writeFile(notAModel, "GGUF but not really");
    error = 99;
    EXPECT_EQ(lib().open(notAModel.c_str(), 512, 64, 0, 1, 0, &error), nullptr);
    EXPECT_EQ(error, -2);

    EXPECT_EQ(lib().open(nullptr, 0, 0, 0, 0, 0, nullptr), nullptr); // no error slot: no crash
}

TEST(LlmLibrary, EveryFunctionTakesANullHandle)
{
    int32_t tokens[2] = {1, 2};
    char buffer[8];
    int32_t length = 5;
    EXPECT_EQ(lib().n_ctx(nullptr), 0u);
    EXPECT_EQ(lib().cached(nullptr), 0);
    EXPECT_EQ(lib().common(nullptr, tokens, 2), 0);
    EXPECT_EQ(lib().tokenize(nullptr, "a", 1, 1, 0, tokens, 2), -1);
    EXPECT_EQ(lib().prime(nullptr, tokens, 2, nullptr), -1);
    EXPECT_EQ(lib().sampler(nullptr, 40, 1, 0.7f, 0.9f), -1);
    EXPECT_EQ(lib().next(nullptr, buffer, sizeof buffer, &length), -1);
    lib().close(nullptr);
    lib().abort(nullptr);
    lib().clear(nullptr);
    lib().set_threads(nullptr, 4);
}

TEST(LlmLibrary, RefusesInvalidArguments)
{
    Handle h;
    int32_t tokens[4] = {1, 2, 3, 4};
    char buffer[8];
    int32_t length = 0;
    EXPECT_EQ(lib().tokenize(h, nullptr, 0, 1, 0, tokens, 4), -1);
    EXPECT_EQ(lib().tokenize(h, "hi", -1, 1, 0, tokens, 4), -1);
    EXPECT_EQ(lib().tokenize(h, "hi", 2, 1, 0, tokens, -1), -1);
    EXPECT_EQ(lib().tokenize(h, "hi", 2, 1, 0, nullptr, 4), -1);
    EXPECT_EQ(lib().prime(h, nullptr, 3, nullptr), -1);
    EXPECT_EQ(lib().prime(h, tokens, -1, nullptr), -1);
    EXPECT_EQ(lib().common(h, nullptr, 3), 0);
    EXPECT_EQ(lib().common(h, tokens, -1), 0);
    ASSERT_EQ(lib().sampler(h, 0, 0, 0.0f, 1.0f), 0);
    EXPECT_EQ(lib().next(h, nullptr, 8, &length), -1);
    EXPECT_EQ(lib().next(h, buffer, 0, &length), -1);
    EXPECT_EQ(lib().next(h, buffer, sizeof buffer, nullptr), -1);
}

TEST(LlmLibrary, TokenizeAnswersTheCountNeededWhenTheBufferIsTooSmall)
{
    Handle h;
    const std::string text = "The team agreed to ship the budget review on Friday.";
    const auto n = static_cast<int32_t>(text.size());
    const int32_t needed = lib().tokenize(h, text.data(), n, 1, 0, nullptr, 0);
    ASSERT_GT(needed, 3);

    int32_t small[2];
    EXPECT_EQ(lib().tokenize(h, text.data(), n, 1, 0, small, 2), needed);

    std::vector<int32_t> tokens(static_cast<size_t>(needed));
    ASSERT_EQ(lib().tokenize(h, text.data(), n, 1, 0, tokens.data(), needed), needed);
    EXPECT_EQ(tokens.front(), 1) << "the start token is added";
    EXPECT_EQ(lib().tokenize(h, text.data(), n, 0, 0, nullptr, 0), needed - 1);
    EXPECT_EQ(lib().tokenize(h, "", 0, 0, 0, nullptr, 0), 0);

    // Special-token text counts as text unless asked otherwise.
    const std::string special = "<s>";
    const int32_t asText = lib().tokenize(h, special.data(), 3, 0, 0, nullptr, 0);
    const int32_t asSpecial = lib().tokenize(h, special.data(), 3, 0, 1, nullptr, 0);
    EXPECT_GT(asText, 1);
    EXPECT_EQ(asSpecial, 1);
}

TEST(LlmLibrary, PrimingTheSamePromptTwiceDecodesOnlyItsLastToken)
{
    Handle h;
    const auto prompt = tokenize(h, longText(40));
    const auto n = static_cast<int32_t>(prompt.size());
    int32_t reused = -1;
    ASSERT_EQ(lib().prime(h, prompt.data(), n, &reused), 0);
    EXPECT_EQ(reused, 0);
    EXPECT_EQ(lib().cached(h), n);
    EXPECT_EQ(lib().common(h, prompt.data(), n), n);

    ASSERT_EQ(lib().prime(h, prompt.data(), n, &reused), 0);
    EXPECT_EQ(reused, n - 1);
    EXPECT_EQ(lib().cached(h), n);
}

TEST(LlmLibrary, PrimingAfterGenerationKeepsTheGeneratedTokens)
{
    Handle h;
    ASSERT_EQ(lib().sampler(h, 0, 0, 0.0f, 1.0f), 0);
    const auto prompt = tokenize(h, longText(20));
    ASSERT_EQ(lib().prime(h, prompt.data(), static_cast<int32_t>(prompt.size()), nullptr), 0);
    int32_t last = 0;
    generate(h, 5, &last);
    ASSERT_EQ(last, 0) << "the tiny model should not end within five tokens";
    const int32_t cached = lib().cached(h);
    ASSERT_EQ(cached, static_cast<int32_t>(prompt.size()) + 5);

    // Read the generated ids back through common(): only the right id extends the common run.
    std::vector<int32_t> held = prompt;
    while (static_cast<int32_t>(held.size()) < cached) {
        held.push_back(0);
        const auto wanted = static_cast<int32_t>(held.size());
        for (int32_t id = 0; id < 32000 && lib().common(h, held.data(), wanted) < wanted; ++id) {
            held.back() = id;
        }
        ASSERT_EQ(lib().common(h, held.data(), wanted), wanted);
    }

    auto followUp = held;
    const auto more = tokenize(h, longText(6), false);
    followUp.insert(followUp.end(), more.begin(), more.end());
    int32_t reused = -1;
    ASSERT_EQ(lib().prime(h, followUp.data(), static_cast<int32_t>(followUp.size()), &reused), 0);
    EXPECT_EQ(reused, cached) << "only the follow-up is decoded";
    EXPECT_EQ(lib().cached(h), static_cast<int32_t>(followUp.size()));

    // Reusing the held prefix gives the same continuation as decoding everything afresh.
    Handle fresh;
    ASSERT_EQ(lib().sampler(fresh, 0, 0, 0.0f, 1.0f), 0);
    ASSERT_EQ(lib().prime(fresh, followUp.data(), static_cast<int32_t>(followUp.size()), nullptr), 0);
    EXPECT_EQ(generate(h, 6), generate(fresh, 6));
}

TEST(LlmLibrary, AShorterPromptDropsTheTailAndPrimingNothingEmptiesTheContext)
{
    Handle h;
    const auto prompt = tokenize(h, longText(30));
    const auto n = static_cast<int32_t>(prompt.size());
    ASSERT_EQ(lib().prime(h, prompt.data(), n, nullptr), 0);

    int32_t reused = -1;
    ASSERT_EQ(lib().prime(h, prompt.data(), n / 2, &reused), 0);
    EXPECT_EQ(reused, n / 2 - 1);
    EXPECT_EQ(lib().cached(h), n / 2);

    ASSERT_EQ(lib().prime(h, prompt.data(), 0, &reused), 0);
    EXPECT_EQ(reused, 0);
    EXPECT_EQ(lib().cached(h), 0);
}

TEST(LlmLibrary, APromptFillingTheWholeContextFitsAndOneMoreDoesNot)
{
    Handle h(256, 64);
    const auto n_ctx = static_cast<int32_t>(lib().n_ctx(h));
    ASSERT_GE(n_ctx, 256);
    auto prompt = tokenize(h, longText(n_ctx));
    ASSERT_GT(static_cast<int32_t>(prompt.size()), n_ctx);
    prompt.resize(static_cast<size_t>(n_ctx) + 1);

    EXPECT_EQ(lib().prime(h, prompt.data(), n_ctx + 1, nullptr), -5);
    EXPECT_EQ(lib().cached(h), 0);
    ASSERT_EQ(lib().prime(h, prompt.data(), n_ctx, nullptr), 0);
    EXPECT_EQ(lib().cached(h), n_ctx);

    ASSERT_EQ(lib().sampler(h, 0, 0, 0.0f, 1.0f), 0);
    char buffer[64];
    int32_t length = -1;
    EXPECT_EQ(lib().next(h, buffer, sizeof buffer, &length), -5) << "the context is full";
    EXPECT_EQ(length, 0);
}

TEST(LlmLibrary, NextNeedsASamplerAndDecodedOutput)
{
    Handle h;
    char buffer[64];
    int32_t length = -1;
    EXPECT_EQ(lib().next(h, buffer, sizeof buffer, &length), -8);
    EXPECT_EQ(length, 0);

    ASSERT_EQ(lib().sampler(h, 40, 3, 0.8f, 0.95f), 0);
    // Nothing decoded yet: sampling would have no logits to read.
    EXPECT_EQ(lib().next(h, buffer, sizeof buffer, &length), -1);

    const auto prompt = tokenize(h, longText(10));
    ASSERT_EQ(lib().prime(h, prompt.data(), static_cast<int32_t>(prompt.size()), nullptr), 0);
    EXPECT_EQ(lib().next(h, buffer, sizeof buffer, &length), 0);
    EXPECT_GT(length, 0);

    lib().clear(h);
    EXPECT_EQ(lib().cached(h), 0);
    EXPECT_EQ(lib().next(h, buffer, sizeof buffer, &length), -1);

    ASSERT_EQ(lib().prime(h, prompt.data(), static_cast<int32_t>(prompt.size()), nullptr), 0);
    ASSERT_EQ(lib().prime(h, prompt.data(), 0, nullptr), 0);
    EXPECT_EQ(lib().next(h, buffer, sizeof buffer, &length), -1);
}

TEST(LlmLibrary, GreedySamplingRepeatsAndSeededSamplingFollowsItsSeed)
{
    const auto run = [](int32_t top_k, uint32_t seed, float temperature, float top_p) {
        Handle h;
        EXPECT_EQ(lib().sampler(h, top_k, seed, temperature, top_p), 0);
        const auto prompt = tokenize(h, longText(12));
        EXPECT_EQ(lib().prime(h, prompt.data(), static_cast<int32_t>(prompt.size()), nullptr), 0);
        return generate(h, 12);
    };
    const auto greedy = run(0, 0, 0.0f, 1.0f);
    EXPECT_FALSE(greedy.empty());
    EXPECT_EQ(run(40, 99, 0.0f, 0.5f), greedy) << "temperature 0 ignores the other settings";
    EXPECT_EQ(run(50, 1234, 1.5f, 0.99f), run(50, 1234, 1.5f, 0.99f));
    EXPECT_NE(run(0, 1, 5.0f, 1.0f), run(0, 2, 5.0f, 1.0f)) << "two seeds, two random answers";
}

TEST(LlmLibrary, APieceLongerThanTheBufferConsumesNothing)
{
    Handle h;
    ASSERT_EQ(lib().sampler(h, 0, 0, 0.0f, 1.0f), 0);
    const auto prompt = tokenize(h, longText(12));
    ASSERT_EQ(lib().prime(h, prompt.data(), static_cast<int32_t>(prompt.size()), nullptr), 0);
    char buffer[256];
    int32_t length = 0;
    // The greedy token is the same each time while nothing is decoded.
    int result = 0;
    for (int capacity = 1; capacity <= 256; ++capacity) {
        const int32_t before = lib().cached(h);
        result = lib().next(h, buffer, capacity, &length);
        if (result == 0) {
            EXPECT_LE(length, capacity);
            EXPECT_EQ(lib().cached(h), before + 1);
            break;
        }
        ASSERT_EQ(result, -1);
        EXPECT_EQ(lib().cached(h), before);
    }
    EXPECT_EQ(result, 0);
}

TEST(LlmLibrary, AbortFromAnotherThreadStopsALongPrimeAndEveryNextUntilThePrimeAfter)
{
    Handle h(8192, 8);
    ASSERT_EQ(lib().sampler(h, 0, 0, 0.0f, 1.0f), 0);
    auto prompt = tokenize(h, longText(4000));
    prompt.resize(std::min<size_t>(prompt.size(), 8000));
    const auto n = static_cast<int32_t>(prompt.size());

    std::atomic<bool> done{false};
    std::thread aborter([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done.load() && std::chrono::steady_clock::now() < deadline) {
            lib().abort(h);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const int32_t result = lib().prime(h, prompt.data(), n, nullptr);
    done.store(true);
    aborter.join();

    ASSERT_EQ(result, -7);
    EXPECT_LT(lib().cached(h), n);
    char buffer[64];
    int32_t length = -1;
    EXPECT_EQ(lib().next(h, buffer, sizeof buffer, &length), -7);
    EXPECT_EQ(lib().next(h, buffer, sizeof buffer, &length), -7);

    const auto shortPrompt = tokenize(h, longText(10));
    ASSERT_EQ(lib().prime(h, shortPrompt.data(), static_cast<int32_t>(shortPrompt.size()), nullptr), 0);
    EXPECT_EQ(lib().next(h, buffer, sizeof buffer, &length), 0);
}

TEST(LlmLibrary, AnAbortBeforeAPrimeIsForgotten)
{
    Handle h;
    const auto prompt = tokenize(h, longText(10));
    lib().abort(h);
    EXPECT_EQ(lib().prime(h, prompt.data(), static_cast<int32_t>(prompt.size()), nullptr), 0);
    EXPECT_EQ(lib().cached(h), static_cast<int32_t>(prompt.size()));
}

TEST(LlmLibrary, ThreadChangesKeepTheHandleWorking)
{
    Handle h;
    lib().set_threads(h, 1);
    lib().set_threads(h, 0);
    ASSERT_EQ(lib().sampler(h, 0, 0, 0.0f, 1.0f), 0);
    const auto prompt = tokenize(h, longText(10));
    ASSERT_EQ(lib().prime(h, prompt.data(), static_cast<int32_t>(prompt.size()), nullptr), 0);
    EXPECT_FALSE(generate(h, 3).empty());
}

// A sliding-window cache without the full window forgets old positions but still accepts a
// partial removal; reusing a prefix it no longer holds would decode without it.
TEST(LlmLibrary, ASlidingWindowModelReusesOnlyAPrefixItStillHolds)
{
    const auto run = [](bool swaFull, int32_t* reused) {
        Handle h(2048, 32, 2, slidingWindowModelPath(), swaFull);
        EXPECT_EQ(lib().sampler(h, 0, 0, 0.0f, 1.0f), 0);
        // Long enough for the window cache (the window plus a micro-batch, rounded up to 256
        // cells) to have dropped the first half.
        const auto first = tokenize(h, longText(900));
        EXPECT_EQ(lib().prime(h, first.data(), static_cast<int32_t>(first.size()), nullptr), 0);
        auto second = first;
        second.resize(first.size() / 2);
        const auto tail = tokenize(h, "Friday budget review notes", false);
        second.insert(second.end(), tail.begin(), tail.end());
        EXPECT_EQ(lib().prime(h, second.data(), static_cast<int32_t>(second.size()), reused), 0);
        EXPECT_EQ(lib().cached(h), static_cast<int32_t>(second.size()));
        return std::make_pair(generate(h, 8), second);
    };
    int32_t reused = -1;
    const auto [windowed, prompt] = run(false, &reused);
    EXPECT_EQ(reused, 0) << "the kept prefix had left the window: everything is decoded again";

    int32_t fullReused = -1;
    const auto [full, samePrompt] = run(true, &fullReused);
    EXPECT_EQ(fullReused, static_cast<int32_t>(samePrompt.size() - 4)) << "a full-size window keeps the prefix";

    Handle fresh(2048, 32, 2, slidingWindowModelPath(), false);
    ASSERT_EQ(lib().sampler(fresh, 0, 0, 0.0f, 1.0f), 0);
    ASSERT_EQ(lib().prime(fresh, prompt.data(), static_cast<int32_t>(prompt.size()), nullptr), 0);
    const auto expected = generate(fresh, 8);
    EXPECT_EQ(windowed, expected);
    EXPECT_EQ(full, expected);
}

// The library is loaded into the application: no order of calls may bring the process down.
TEST(LlmLibrary, SurvivesAnyOrderOfCalls)
{
    std::mt19937 random(2026);
    Handle h(256, 16);
    const auto base = tokenize(h, longText(60));
    const std::set<int32_t> primeResults = {0, -5}, nextResults = {0, 1, -1, -5, -7, -8};
    for (int step = 0; step < 300; ++step) {
        char buffer[256];
        int32_t length = 0;
        switch (random() % 8) {
        case 0:
        case 1: {
            auto n = static_cast<int32_t>(random() % (base.size() + 1));
            EXPECT_TRUE(primeResults.count(lib().prime(h, base.data(), n, nullptr)));
            break;
        }
        case 2:
        case 3:
            EXPECT_TRUE(nextResults.count(lib().next(h, buffer, 1 + random() % 256, &length)));
            EXPECT_GE(length, 0);
            break;
        case 4:
            lib().clear(h);
            break;
        case 5:
            lib().abort(h);
            break;
        case 6:
            EXPECT_EQ(lib().sampler(h, random() % 50, random(), (random() % 3) * 0.5f, 0.9f), 0);
            break;
        default:
            lib().set_threads(h, static_cast<int32_t>(random() % 4));
            break;
        }
        const int32_t cached = lib().cached(h);
        ASSERT_GE(cached, 0);
        ASSERT_LE(cached, static_cast<int32_t>(lib().n_ctx(h)));
    }
}

} // namespace
} // namespace lumivane::testing
