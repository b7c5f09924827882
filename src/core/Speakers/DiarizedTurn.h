#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

namespace lumivane {

// One stretch of speech of one voice: equal cluster numbers mean the same voice within one result.
struct DiarizedTurn {
    std::int64_t startMilliseconds = 0;
    std::int64_t endMilliseconds = 0;
    std::int64_t cluster = 0;

    DiarizedTurn() = default;
    // An end before the start is raised to the start.
    DiarizedTurn(std::int64_t startMilliseconds, std::int64_t endMilliseconds, std::int64_t cluster)
        : startMilliseconds(startMilliseconds),
          endMilliseconds(endMilliseconds < startMilliseconds ? startMilliseconds : endMilliseconds),
          cluster(cluster) {}

    nlohmann::json toJson() const;
    // Takes the values as they are. Throws JSONDecodingError.
    static DiarizedTurn fromJson(const nlohmann::json& json);

    bool operator==(const DiarizedTurn&) const = default;
};

} // namespace lumivane
