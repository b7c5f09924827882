#pragma once

#include "core/NetworkLog/NetworkEntry.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivane {

// The network log as a CSV file: seven columns, formula-safe fields, CRLF line ends.
struct NetworkLogCSV {
    static constexpr const char* header = "Date,Feature,Host,Sent bytes,Received bytes,Result,Meetings";
    static std::string make(const std::vector<NetworkEntry>& entries);
    static std::string result(const NetworkEntry& entry);
};

// The bytes of all regular files under a folder (symbolic links and unreadable items count nothing).
struct LibrarySize {
    static std::int64_t bytes(const std::filesystem::path& folder);
};

} // namespace lumivane
