#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumivane {

// The transcript passage behind a moment of the recording, with the lines said just before and after
// it when they are close in time.
struct EvidenceExcerpt {
    std::string quote;
    std::optional<std::string> lead;
    std::optional<std::string> trail;
    std::string speaker;
    std::int64_t startMilliseconds = 0;

    bool operator==(const EvidenceExcerpt&) const = default;
};

} // namespace lumivane
