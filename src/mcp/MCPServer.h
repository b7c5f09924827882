#pragma once
#include "core/ConnectAIApp/MCPClientApp.h"
#include "core/ConnectAIApp/MCPUsageLog.h"
#include "mcp/MCPLibrary.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace lumivane {

// Turns one line of JSON-RPC into at most one reply line. Never throws: problems with the message are
// JSON-RPC errors, refusals of a tool call are tool results marked as errors.
class MCPServer {
public:
    static constexpr const char* internalErrorLine =
        R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error"}})";
    static constexpr const char* preferredProtocolVersion = "2025-06-18";

    MCPServer(MCPLibrary library, std::optional<MCPClientApp> launchApp, std::optional<MCPUsageLog> usage,
              std::function<Instant()> now = {});

    // The reply without its line feed, or none for a notification.
    std::optional<std::string> handle(const std::string& line);

    const std::optional<std::string>& clientName() const { return clientName_; }
    static std::string version();
    // The usage log's item count of a tool's text.
    static std::int64_t items(const std::string& text);

private:
    nlohmann::json initialize(const nlohmann::json& id, const nlohmann::json& params);
    nlohmann::json callTool(const nlohmann::json& id, const nlohmann::json& params);
    std::optional<MCPClientApp> clientApp() const;
    void logTool(const std::string& name, MCPUsageLog::Result result, std::int64_t items) const;

    MCPLibrary library_;
    std::string version_;
    std::optional<MCPClientApp> launchApp_;
    std::optional<MCPUsageLog> usage_;
    std::optional<std::string> clientName_;
    std::function<Instant()> now_;
};

} // namespace lumivane
