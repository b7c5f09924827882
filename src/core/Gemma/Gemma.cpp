#include "core/Gemma/Gemma.h"

#include "core/Gemma/GemmaCatalog.h"

#include <chrono>

namespace lumivane {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void append(std::vector<std::int32_t>& to, const std::vector<std::int32_t>& tokens) {
    to.insert(to.end(), tokens.begin(), tokens.end());
}

} // namespace

std::string_view rawValue(GemmaFailureKind kind) {
    switch (kind) {
    case GemmaFailureKind::load: return "load";
    case GemmaFailureKind::memory: return "memory";
    case GemmaFailureKind::window: return "window";
    case GemmaFailureKind::engine: return "engine";
    case GemmaFailureKind::cancelled: return "cancelled";
    }
    return "engine";
}

std::vector<std::int32_t> Gemma::tokens(const std::vector<std::string>& pieces, bool closed) {
    const auto& run = GemmaCatalog::run();
    auto result = engine_->tokenize(run.turnOpen, true, true);
    for (const auto& piece : pieces) {
        if (!piece.empty()) append(result, engine_->tokenize(piece, false, false));
    }
    if (closed) append(result, engine_->tokenize(run.turnClose, false, true));
    return result;
}

bool Gemma::fits(const std::vector<std::string>& pieces, std::int64_t cap) {
    try {
        const auto count = static_cast<std::int64_t>(tokens(pieces, true).size());
        return window() >= count + cap + GemmaCatalog::run().windowMarginTokens;
    } catch (const GemmaFailure&) {
        return false;
    }
}

GemmaReadStats Gemma::read(const std::vector<std::string>& pieces, bool closed, GemmaCancel& cancel) {
    const auto start = std::chrono::steady_clock::now();
    const auto prompt = tokens(pieces, closed);
    const auto reused = engine_->prime(prompt, cancel);
    return {static_cast<std::int64_t>(prompt.size()), reused, secondsSince(start)};
}

GemmaWritten Gemma::write(const std::vector<std::string>& pieces, std::int64_t cap, const GemmaSampling& sampling,
                          GemmaCancel& cancel) {
    const auto start = std::chrono::steady_clock::now();
    GemmaWritten written;
    written.read = read(pieces, true, cancel);
    engine_->sampler(sampling);
    if (cap < 1) {
        written.hitCap = true;
        written.firstTokenSeconds = secondsSince(start);
        written.totalSeconds = secondsSince(start);
        return written;
    }
    std::vector<std::uint8_t> bytes;
    bool first = true;
    while (true) {
        GemmaStep step;
        try {
            step = engine_->next(cancel);
        } catch (const GemmaFailure& failure) {
            // A window that fills after some output ends the answer as the cap would.
            if (failure.kind() == GemmaFailureKind::window && written.tokens > 0) {
                written.hitCap = true;
                break;
            }
            throw;
        }
        if (first) {
            written.firstTokenSeconds = secondsSince(start);
            first = false;
        }
        if (step.kind == GemmaStep::Kind::end) break;
        bytes.insert(bytes.end(), step.bytes.begin(), step.bytes.end());
        ++written.tokens;
        if (written.tokens >= cap) {
            written.hitCap = true;
            break;
        }
    }
    written.text = decodeUtf8Lossy(bytes);
    written.totalSeconds = secondsSince(start);
    return written;
}

std::string decodeUtf8Lossy(const std::vector<std::uint8_t>& bytes) {
    static constexpr const char* replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        int length = 0;
        std::uint8_t low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            out += replacement;
            ++i;
            continue;
        }
        // The longest valid start of a sequence becomes one replacement character.
        std::size_t j = i + 1;
        bool valid = true;
        for (int k = 1; k < length; ++k, ++j) {
            const std::uint8_t lo = k == 1 ? low : 0x80;
            const std::uint8_t hi = k == 1 ? high : 0xBF;
            if (j >= n || bytes[j] < lo || bytes[j] > hi) {
                valid = false;
                break;
            }
        }
        if (valid) {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), static_cast<std::size_t>(length));
        } else {
            out += replacement;
        }
        i = j;
    }
    return out;
}

} // namespace lumivane
