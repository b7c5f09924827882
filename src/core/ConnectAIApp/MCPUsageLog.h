#pragma once
#include "core/ConnectAIApp/MCPClientApp.h"
#include "core/base/Instant.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The log of AI app starts and tool calls that lumivane-mcp appends to and the application reads:
// "mcp.log" in the library's "diagnostics" folder, rolled to "mcp.1.log" before it would pass 1 MiB.
// Writing never reports a failure: a line that cannot be written is dropped.
struct MCPUsageLog {
    enum class Result { ok, kept, notConnected, refused, error };
    static std::string_view rawValue(Result result);

    static constexpr const char* fileName = "mcp.log";
    static constexpr const char* rolledName = "mcp.1.log";
    static constexpr std::uintmax_t capBytes = 1048576;

    std::filesystem::path directory;

    static MCPUsageLog fromLibraryRoot(const std::filesystem::path& libraryRoot) { return {libraryRoot / "diagnostics"}; }
    std::filesystem::path url() const { return directory / fileName; }
    std::filesystem::path rolledURL() const { return directory / rolledName; }

    void started(const std::optional<MCPClientApp>& app, const std::optional<std::string>& clientName, bool connected,
                 Instant at) const;
    void tool(std::string_view name, const std::optional<MCPClientApp>& app, Result result, std::int64_t items,
              Instant at) const;
    static std::string clientFamily(const std::optional<std::string>& clientName);
    // "2025-03-04T09:15:02.123Z".
    static std::string timestamp(Instant at);

private:
    void append(const std::string& line, Instant at) const;
};

} // namespace lumivane
