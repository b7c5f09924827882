#pragma once

#include "core/Gemma/GemmaEngine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumivane {

struct GemmaReadStats {
    std::int64_t tokens = 0;  // prompt tokens handed to the engine
    std::int64_t reused = 0;  // of those, taken from the engine's cache
    double seconds = 0;       // tokenizing plus priming

    bool operator==(const GemmaReadStats&) const = default;
};

struct GemmaWritten {
    std::string text;
    std::int64_t tokens = 0;
    bool hitCap = false;  // stopped by the cap or a full window, not by the model
    GemmaReadStats read;
    double firstTokenSeconds = 0;
    double totalSeconds = 0;

    bool operator==(const GemmaWritten&) const = default;
};

// A loaded model seen as chat turns: prompt pieces become the user turn, primed with prefix reuse,
// and the model's turn is generated under an output cap.
class Gemma {
public:
    explicit Gemma(std::shared_ptr<GemmaEngine> engine) : engine_(std::move(engine)) {}

    GemmaEngine& engine() const { return *engine_; }
    std::int64_t window() const { return engine_->window(); }
    std::int64_t cached() const { return engine_->cached(); }

    // The user turn: its opening marker (with the beginning-of-text token), each non-empty piece
    // tokenized on its own without control tokens, and, when closed, the end of the turn and the
    // opening of the model's turn.
    std::vector<std::int32_t> tokens(const std::vector<std::string>& pieces, bool closed);
    std::vector<std::int32_t> tokens(const std::string& piece, bool closed) {
        return tokens(std::vector<std::string>{piece}, closed);
    }

    // Whether the closed prompt, `cap` output tokens and the margin fit the window; false when
    // tokenizing fails.
    bool fits(const std::vector<std::string>& pieces, std::int64_t cap);
    bool fits(const std::string& piece, std::int64_t cap) { return fits(std::vector<std::string>{piece}, cap); }

    GemmaReadStats read(const std::vector<std::string>& pieces, bool closed, GemmaCancel& cancel);
    GemmaReadStats read(const std::string& piece, bool closed, GemmaCancel& cancel) {
        return read(std::vector<std::string>{piece}, closed, cancel);
    }

    GemmaWritten write(const std::vector<std::string>& pieces, std::int64_t cap, const GemmaSampling& sampling,
                       GemmaCancel& cancel);
    GemmaWritten write(const std::string& piece, std::int64_t cap, const GemmaSampling& sampling, GemmaCancel& cancel) {
        return write(std::vector<std::string>{piece}, cap, sampling, cancel);
    }

    void setThreads(std::int64_t count) { engine_->setThreads(count); }
    void forget() { engine_->clear(); }
    void abort() { engine_->abort(); }

private:
    std::shared_ptr<GemmaEngine> engine_;
};

// Bytes decoded as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string decodeUtf8Lossy(const std::vector<std::uint8_t>& bytes);

} // namespace lumivane
