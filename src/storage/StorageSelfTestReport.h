#pragma once

#include <cstdint>

namespace lumivane {

// What a successful storage self-test checked.
struct StorageSelfTestReport {
    std::int64_t schemaVersion = 0;
    std::int64_t meetingsRoundTripped = 0;
    std::int64_t transcriptSegmentsRoundTripped = 0;
    bool fullTextSearchVerified = false;

    bool operator==(const StorageSelfTestReport&) const = default;
};

} // namespace lumivane
