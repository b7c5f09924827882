#pragma once

#include "core/Gemma/GemmaEngine.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumivane::testing {

// An engine with a scripted answer: every byte of a text is one token (the beginning-of-text token
// is 1000, a control text tokenized with `special` is one token per text), priming keeps the common
// prefix as the library does, and next() plays the script.
class FakeGemmaEngine : public GemmaEngine {
public:
    using Scripted = std::variant<std::string, GemmaFailureKind>;  // a piece, or a failure

    std::int64_t windowTokens = 32768;
    std::deque<Scripted> script;                  // played by next(); empty means end
    std::function<void(const std::vector<std::int32_t>&)> onPrime;  // called before priming
    std::function<void()> onNext;                 // called before each token
    std::optional<GemmaFailureKind> failTokenize;
    std::optional<GemmaFailureKind> failPrime;

    mutable std::mutex mutex;
    std::vector<std::vector<std::int32_t>> primed;
    std::vector<GemmaSampling> samplers;
    std::vector<std::int64_t> threads;
    std::atomic<int> aborts{0};
    std::atomic<int> clears{0};
    std::vector<std::int32_t> held;

    std::int64_t window() const override { return windowTokens; }
    std::vector<std::int32_t> tokenize(std::string_view text, bool bos, bool special) override {
        if (failTokenize) throw GemmaFailure(*failTokenize);
        std::vector<std::int32_t> tokens;
        if (bos) tokens.push_back(1000);
        if (special) {
            tokens.push_back(static_cast<std::int32_t>(2000 + std::hash<std::string_view>{}(text) % 1000));
            return tokens;
        }
        for (unsigned char c : text) tokens.push_back(c);
        return tokens;
    }
    std::int64_t prime(const std::vector<std::int32_t>& tokens, GemmaCancel& cancel) override {
        if (onPrime) onPrime(tokens);
        if (failPrime) throw GemmaFailure(*failPrime);
        if (cancel.isCancelled()) throw GemmaFailure(GemmaFailureKind::cancelled);
        if (static_cast<std::int64_t>(tokens.size()) > windowTokens) throw GemmaFailure(GemmaFailureKind::window);
        std::lock_guard lock(mutex);
        std::size_t common = 0;
        while (common < held.size() && common < tokens.size() && held[common] == tokens[common]) ++common;
        held = tokens;
        primed.push_back(tokens);
        if (tokens.empty()) return 0;
        return static_cast<std::int64_t>(std::min(common, tokens.size() - 1));
    }
    void sampler(const GemmaSampling& sampling) override {
        std::lock_guard lock(mutex);
        samplers.push_back(sampling);
    }
    GemmaStep next(GemmaCancel& cancel) override {
        if (onNext) onNext();
        if (cancel.isCancelled()) throw GemmaFailure(GemmaFailureKind::cancelled);
        std::lock_guard lock(mutex);
        if (script.empty()) return GemmaStep::end();
        auto item = script.front();
        script.pop_front();
        if (auto* failure = std::get_if<GemmaFailureKind>(&item)) throw GemmaFailure(*failure);
        return GemmaStep::piece(std::get<std::string>(item));
    }
    std::int64_t cached() const override {
        std::lock_guard lock(mutex);
        return static_cast<std::int64_t>(held.size());
    }
    void abort() override { ++aborts; }
    void clear() override {
        ++clears;
        std::lock_guard lock(mutex);
        held.clear();
    }
    void setThreads(std::int64_t count) override {
        std::lock_guard lock(mutex);
        threads.push_back(count);
    }

    // Scripts the answer as single-byte pieces, then the end.
    void answer(const std::string& text) {
        std::lock_guard lock(mutex);
        for (char c : text) script.emplace_back(std::string(1, c));
    }
};

} // namespace lumivane::testing
