#include "core/ConnectAIApp/MCPClientApp.h"

#include <algorithm>
#include <iterator>

namespace lumivane::mcp_client_app {

const std::array<MCPClientApp, 9>& allCases() {
    static const std::array<MCPClientApp, 9> cases{
        MCPClientApp::claudeDesktop, MCPClientApp::claudeCode, MCPClientApp::cursor,
        MCPClientApp::vsCode,        MCPClientApp::lmStudio,   MCPClientApp::codex,
        MCPClientApp::geminiCLI,     MCPClientApp::other,      MCPClientApp::lumiVaneTest};
    return cases;
}

std::string_view rawValue(MCPClientApp app) {
    switch (app) {
    case MCPClientApp::claudeDesktop: return "claude-desktop";
    case MCPClientApp::claudeCode: return "claude-code";
    case MCPClientApp::cursor: return "cursor";
    case MCPClientApp::vsCode: return "vscode";
    case MCPClientApp::lmStudio: return "lm-studio";
    case MCPClientApp::codex: return "codex";
    case MCPClientApp::geminiCLI: return "gemini-cli";
    case MCPClientApp::other: return "other";
    case MCPClientApp::lumiVaneTest: return "lumivane-test";
    }
    return "other";
}

std::optional<MCPClientApp> fromRaw(std::string_view raw) {
    for (MCPClientApp app : allCases())
        if (rawValue(app) == raw) return app;
    return std::nullopt;
}

std::optional<MCPClientApp> fromLaunchArguments(const std::vector<std::string>& arguments) {
    auto flag = std::find(arguments.begin(), arguments.end(), "--app");
    if (flag == arguments.end() || std::next(flag) == arguments.end()) return std::nullopt;
    return fromRaw(*std::next(flag));
}

std::optional<MCPClientApp> earlierEntry(const std::optional<std::string>& clientName) {
    if (!clientName) return std::nullopt;
    if (*clientName == "claude-ai") return MCPClientApp::claudeDesktop;
    if (*clientName == "claude-code") return MCPClientApp::claudeCode;
    return std::nullopt;
}

} // namespace lumivane::mcp_client_app
