#include "core/Transcripts/TranscriptCleaner.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace lumivane {
namespace {

// A meeting's worth of lines by one speaker, without punctuation (as on-device recognisers write it):
// the whole monologue is one paragraph, the worst case of the rule chain.
std::vector<TranscriptSegment> monologue(int lines, bool accented) {
    const std::vector<std::string> words{"so",  "we",    "went", "to",  "the",
                                         "the", "store", "um",   "and", "then",
                                         "i",   "think", "it",   "was", accented ? "d\u00E9j\u00E0" : "fine"};
    std::vector<TranscriptSegment> segments;
    for (int s = 0; s < lines; ++s) {
        std::string text;
        for (std::size_t w = 0; w < words.size(); ++w)
            text += words[(static_cast<std::size_t>(s) + w) % words.size()] + " ";
        segments.push_back({s * 3000, s * 3000 + 2500, AudioChannel::system, "Ana", text});
    }
    return segments;
}

// Cost of the local clean pass over lines of 15 words; 600 lines is about an hour of one speaker.
void BM_TranscriptCleanerClean(benchmark::State& state) {
    const auto segments = monologue(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(TranscriptCleaner::clean(segments));
    state.SetItemsProcessed(state.iterations() * state.range(0) * 15);
}
BENCHMARK(BM_TranscriptCleanerClean)
    ->Args({60, 0})
    ->Args({600, 0})
    ->Args({600, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace lumivane
