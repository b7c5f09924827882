#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One column of an imported row that no field of the meeting takes.
struct ImportedColumn {
    std::string name;
    std::string value;

    bool operator==(const ImportedColumn&) const = default;

    nlohmann::json toJSON() const;
    static ImportedColumn fromJSON(const nlohmann::json& value); // throws JSONDecodingError
    // The list under `key`: absent, null or not an array is empty; an element that does not decode or
    // has an empty name is dropped on its own. Never throws.
    static std::vector<ImportedColumn> lenientList(const nlohmann::json& object, std::string_view key);
};

} // namespace lumivane
