#pragma once
#include "core/ConnectAIApp/MCPClientApp.h"

#include <filesystem>
#include <set>
#include <string>
#include <variant>

namespace lumivane {

// The AI apps the person allowed to use the library: "mcp-connections.json" in the library root,
// written by the application, read (failing closed) by lumivane-mcp on every tool call.
struct MCPConnections {
    static constexpr const char* fileName = "mcp-connections.json";
    static constexpr std::uintmax_t sizeLimit = 8192;
    static std::filesystem::path url(const std::filesystem::path& libraryRoot) { return libraryRoot / fileName; }
    // The connected apps; empty for a missing, linked, oversized or malformed file. Never throws.
    static std::set<MCPClientApp> apps(const std::filesystem::path& file);
    // Replaces the file with {"apps": sorted raw values, "version": 1}, 0600; the test client is never
    // written. Throws FileError (EACCES when a link or other non-regular item stands at the path).
    static void write(const std::set<MCPClientApp>& apps, const std::filesystem::path& file);
};

struct MCPAccessGrant {
    MCPClientApp app = MCPClientApp::other;
    bool readsKeptMeetings = false;
    bool operator==(const MCPAccessGrant&) const = default;
};

struct MCPAccessNotConnected {
    bool operator==(const MCPAccessNotConnected&) const = default;
};

using MCPAccessDecision = std::variant<MCPAccessGrant, MCPAccessNotConnected>;

struct MCPAccess {
    // Allowed only for a launched, granted app other than the self-test; kept meetings only when the
    // kept-meetings setting says so. Never throws.
    static MCPAccessDecision decide(const std::optional<MCPClientApp>& app,
                                    const std::optional<std::filesystem::path>& connectionsURL,
                                    const std::optional<std::filesystem::path>& keptSettingURL);
    static const std::string& notConnectedMessage();
};

} // namespace lumivane
