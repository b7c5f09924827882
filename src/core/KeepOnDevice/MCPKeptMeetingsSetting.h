#pragma once

#include <filesystem>

namespace lumivane {

// Whether AI apps connected through the MCP server may read kept meetings: "mcp-settings.json" in the
// library's root folder, written by the application and read, failing closed, by the server.
struct MCPKeptMeetingsSetting {
    static constexpr const char* fileName = "mcp-settings.json";
    static constexpr std::uintmax_t sizeLimit = 4096;

    static std::filesystem::path url(const std::filesystem::path& libraryRoot) { return libraryRoot / fileName; }
    // Throws FileError (EACCES for an item that is not a regular file, a symbolic link included).
    static void write(bool readsKeptMeetings, const std::filesystem::path& file);
    static bool readsKeptMeetings(const std::filesystem::path& file);
};

} // namespace lumivane
