#pragma once

#include <algorithm>
#include <cstdint>

namespace lumivane::llm {

// Threads for decoding when the caller leaves the choice to us: half the cores, at most 8, since
// memory bandwidth rather than core count bounds decoding speed.
inline int32_t chooseThreadCount(int32_t requested, unsigned hardwareConcurrency)
{
    if (requested > 0) {
        return requested;
    }
    if (hardwareConcurrency == 0) {
        return 4;
    }
    if (hardwareConcurrency < 4) {
        return 2;
    }
    return static_cast<int32_t>(std::min(hardwareConcurrency / 2, 8u));
}

// Micro-batch: the logical batch, capped at 512.
inline int32_t chooseBatch(int32_t requested) { return requested > 0 ? requested : 512; }
inline int32_t chooseMicroBatch(int32_t batch) { return std::min(batch, 512); }

} // namespace lumivane::llm
