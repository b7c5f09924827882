#pragma once
#include <stdexcept>
#include <string>

namespace lumivane {

// The refusal of a tool call; its message is the whole text the AI app receives.
class MCPToolFailure : public std::runtime_error {
public:
    explicit MCPToolFailure(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

} // namespace lumivane
