#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivane {

// A range of speech segments, both ends included.
struct GemmaRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    GemmaRange() = default;
    GemmaRange(std::int64_t first, std::int64_t last) : first(first), last(last) {}
    bool operator==(const GemmaRange&) const = default;
};

struct GemmaPart {
    std::int64_t first = 0;
    std::int64_t last = 0;
    bool fits = false;
    bool operator==(const GemmaPart&) const = default;
};

enum class GemmaOutcome { answer, empty, window, engine, cancelled };

struct GemmaPolicyResult {
    std::vector<GemmaRange> calls;
    std::vector<GemmaRange> written;
    std::vector<GemmaRange> skipped;
    bool stopped = false;
    bool operator==(const GemmaPolicyResult&) const = default;
};

// A model call for a range reported that it was cancelled.
class GemmaCancelled : public std::runtime_error {
public:
    GemmaCancelled() : std::runtime_error("cancelled") {}
};

// How a meeting too long for the window is written in parts and put back together.
namespace GemmaPlan {

using FitTest = std::function<bool(std::int64_t first, std::int64_t last)>;
using PartCall = std::function<GemmaOutcome(std::int64_t first, std::int64_t last)>;

// One section of a part's note: its heading and its Markdown lines.
struct Section {
    std::string title;
    std::vector<std::string> lines;
    bool operator==(const Section&) const = default;
};

// Cuts 0..count-1 into ranges that fit, by halving; a single segment that does not fit is a part
// that does not fit.
std::vector<GemmaPart> plan(std::int64_t count, const FitTest& fits);
// Writes the parts: overflowing ranges are halved, an empty answer or a first engine failure is
// retried once as halves, two engine failures without an answer between them stop the run. Throws
// GemmaCancelled, or what `call` throws.
GemmaPolicyResult runPolicy(const std::vector<GemmaPart>& parts, const PartCall& call);
// The part notes as one note: sections every part has come last, merged across parts.
std::string joinParts(const std::vector<std::vector<Section>>& parts);
// "## Not summarized" with one line per stretch given up; empty when none.
std::string notSummarized(const std::vector<std::int64_t>& starts, const std::vector<GemmaRange>& skipped,
                          std::optional<std::int64_t> endMs);
std::string withFooter(const std::string& note, const std::string& footer);

} // namespace GemmaPlan

} // namespace lumivane

template <>
struct std::hash<lumivane::GemmaRange> {
    std::size_t operator()(const lumivane::GemmaRange& range) const noexcept {
        const std::size_t a = std::hash<std::int64_t>{}(range.first);
        return a ^ (std::hash<std::int64_t>{}(range.last) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};
