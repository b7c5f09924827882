#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Why a local model call failed. The text of each case is its name.
enum class GemmaFailureKind { load, memory, window, engine, cancelled };

std::string_view rawValue(GemmaFailureKind kind);

class GemmaFailure : public std::runtime_error {
public:
    explicit GemmaFailure(GemmaFailureKind kind) : std::runtime_error(std::string(rawValue(kind))), kind_(kind) {}
    GemmaFailureKind kind() const { return kind_; }
    friend bool operator==(const GemmaFailure& a, const GemmaFailure& b) { return a.kind_ == b.kind_; }

private:
    GemmaFailureKind kind_;
};

struct GemmaSampling {
    float temperature = 0;
    float topP = 1;
    std::int32_t topK = 0;
    std::uint32_t seed = 0;

    // For note text.
    static GemmaSampling note() { return {0.3f, 0.9f, 40, 7}; }
    // A deterministic choice, for short answers such as titles.
    static GemmaSampling greedy() { return {0.0f, 1.0f, 0, 0}; }

    bool operator==(const GemmaSampling&) const = default;
};

// One generated token: its bytes (which may split a UTF-8 sequence), or the end of generation.
struct GemmaStep {
    enum class Kind { piece, end };
    Kind kind = Kind::end;
    std::vector<std::uint8_t> bytes;

    static GemmaStep piece(std::vector<std::uint8_t> bytes) { return {Kind::piece, std::move(bytes)}; }
    static GemmaStep piece(std::string_view text) { return {Kind::piece, {text.begin(), text.end()}}; }
    static GemmaStep end() { return {Kind::end, {}}; }

    bool operator==(const GemmaStep&) const = default;
};

// The cancel flag of one run, shared between the thread running the model and whoever cancels it.
// Never reset.
class GemmaCancel {
public:
    bool isCancelled() const {
        std::lock_guard lock(mutex_);
        return flag_;
    }
    void cancel() {
        std::lock_guard lock(mutex_);
        flag_ = true;
    }

private:
    mutable std::mutex mutex_;
    bool flag_ = false;
};

// One opened model. Used by one thread at a time; abort() may come from any thread. Every operation
// that may fail throws GemmaFailure.
class GemmaEngine {
public:
    virtual ~GemmaEngine() = default;

    // Context window in tokens.
    virtual std::int64_t window() const = 0;
    // `bos` adds the beginning-of-text token; `special` lets control-token texts become control tokens.
    virtual std::vector<std::int32_t> tokenize(std::string_view text, bool bos, bool special) = 0;
    // Makes the context hold exactly `tokens`, reusing the prefix it holds; returns the count reused.
    virtual std::int64_t prime(const std::vector<std::int32_t>& tokens, GemmaCancel& cancel) = 0;
    virtual void sampler(const GemmaSampling& sampling) = 0;
    virtual GemmaStep next(GemmaCancel& cancel) = 0;
    // Number of tokens the context holds.
    virtual std::int64_t cached() const = 0;
    // Asks a running prime or next to stop; any thread.
    virtual void abort() {}
    // Forgets every held token.
    virtual void clear() {}
    // Threads for the following work; 0 restores the engine's own count.
    virtual void setThreads(std::int64_t) {}
};

} // namespace lumivane
