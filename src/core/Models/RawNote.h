#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace lumivane {

// One line of the notes the user typed during a meeting. `isTimed` is not part of the JSON form.
struct RawNote {
    std::int64_t timestampMilliseconds = 0;
    std::string text;
    bool isTimed = false;

    bool operator==(const RawNote&) const = default;

    nlohmann::json toJSON() const;
    // Both members required; the result is timed.
    static RawNote fromJSON(const nlohmann::json& value); // throws JSONDecodingError
};

} // namespace lumivane
