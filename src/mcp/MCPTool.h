#pragma once
#include "core/base/Instant.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One of the server's five tools: its name, description and input schema, and the check of a call's
// arguments against that schema. Defaults in the schema only describe; nothing is filled in here.
struct MCPTool {
    std::string name;
    std::string description;
    nlohmann::json properties; // property name → JSON Schema fragment
    std::vector<std::string> required;

    static const std::vector<MCPTool>& all();
    static const MCPTool* named(std::string_view name);

    // The tool's entry in the tools/list result.
    nlohmann::json descriptor() const;
    // Throws MCPToolFailure with the message of the first failed check.
    void validate(const nlohmann::json& arguments) const;
    // An internet date-time with or without fractional seconds, or "yyyy-MM-dd" as midnight UTC.
    static std::optional<Instant> date(std::string_view text);
};

} // namespace lumivane
