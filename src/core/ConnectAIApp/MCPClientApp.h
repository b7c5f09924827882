#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The AI apps that start lumivane-mcp; the raw value is the "--app" argument and the grant file's entry.
enum class MCPClientApp { claudeDesktop, claudeCode, cursor, vsCode, lmStudio, codex, geminiCLI, other, lumiVaneTest };

namespace mcp_client_app {
const std::array<MCPClientApp, 9>& allCases();
std::string_view rawValue(MCPClientApp app);
std::optional<MCPClientApp> fromRaw(std::string_view raw);
// The value after the first "--app" of the full argument list; none when it is missing or unknown.
std::optional<MCPClientApp> fromLaunchArguments(const std::vector<std::string>& arguments);
// The app that configurations written before "--app" existed stand for, by their client name.
std::optional<MCPClientApp> earlierEntry(const std::optional<std::string>& clientName);
} // namespace mcp_client_app

} // namespace lumivane
