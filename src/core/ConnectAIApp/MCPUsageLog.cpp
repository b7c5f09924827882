#include "core/ConnectAIApp/MCPUsageLog.h"

#include "core/base/AtomicFile.h"
#include "core/json/ISO8601Date.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

std::string_view MCPUsageLog::rawValue(Result result) {
    switch (result) {
    case Result::ok: return "ok";
    case Result::kept: return "kept";
    case Result::notConnected: return "not-connected";
    case Result::refused: return "refused";
    case Result::error: return "error";
    }
    return "error";
}

std::string MCPUsageLog::timestamp(Instant at) {
    auto total = std::llround(at.secondsSince1970() * 1000.0);
    auto seconds = total / 1000 - (total % 1000 < 0 ? 1 : 0);
    auto milliseconds = static_cast<int>(total - seconds * 1000);
    std::string whole = ISO8601Date::format(Instant::fromSecondsSince1970(static_cast<double>(seconds))); // "…:SSZ"
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", milliseconds);
    return whole.substr(0, whole.size() - 1) + fraction;
}

std::string MCPUsageLog::clientFamily(const std::optional<std::string>& clientName) {
    if (!clientName) return "none";
    std::string name = text::lowercased(*clientName);
    if (name.empty()) return "none";
    struct Family {
        const char* family;
        std::array<const char*, 3> words;
    };
    static const std::array<Family, 7> families{{
        {"claude", {"claude", nullptr, nullptr}},
        {"cursor", {"cursor", nullptr, nullptr}},
        {"lm-studio", {"lmstudio", "lm studio", "lm-studio"}},
        {"codex", {"codex", nullptr, nullptr}},
        {"gemini", {"gemini", nullptr, nullptr}},
        {"vscode", {"vscode", "visual studio code", "copilot"}},
        {"lumivane", {"lumivane", nullptr, nullptr}},
    }};
    for (const auto& family : families)
        for (const char* word : family.words)
            if (word && name.find(word) != std::string::npos) return family.family;
    return "other";
}

void MCPUsageLog::started(const std::optional<MCPClientApp>& app, const std::optional<std::string>& clientName,
                          bool connected, Instant at) const {
    std::string line = "start app=";
    line += app ? std::string(mcp_client_app::rawValue(*app)) : "unknown";
    line += " client=" + clientFamily(clientName);
    line += connected ? " access=connected" : " access=not-connected";
    append(line, at);
}

void MCPUsageLog::tool(std::string_view name, const std::optional<MCPClientApp>& app, Result result,
                       std::int64_t items, Instant at) const {
    static const std::array<std::string_view, 5> toolNames{"list_meetings", "search_meetings", "get_meeting",
                                                           "get_transcript", "save_note"};
    bool known = false;
    for (auto toolName : toolNames) known = known || toolName == name;
    std::string line = "tool app=";
    line += app ? std::string(mcp_client_app::rawValue(*app)) : "unknown";
    line += " tool=" + (known ? std::string(name) : std::string("unknown"));
    line += " result=" + std::string(rawValue(result));
    line += " items=" + std::to_string(std::max<std::int64_t>(items, 0));
    append(line, at);
}

void MCPUsageLog::append(const std::string& line, Instant at) const {
    try {
        std::error_code ignored;
        std::filesystem::create_directories(directory, ignored);
        if (!std::filesystem::is_directory(directory, ignored)) return;
        std::string bytes = timestamp(at) + " " + line + "\n";
        struct stat info {};
        if (::lstat(url().c_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) return;
            if (static_cast<std::uintmax_t>(info.st_size) + bytes.size() > capBytes) {
                ::unlink(rolledURL().c_str());
                if (::rename(url().c_str(), rolledURL().c_str()) != 0) return;
            } else {
                // Several servers may append at once: O_APPEND keeps each line whole, O_NOFOLLOW keeps
                // a link put in place since the check from being followed.
                int fd = ::open(url().c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0) return;
                [[maybe_unused]] auto written = ::write(fd, bytes.data(), bytes.size());
                ::close(fd);
                return;
            }
        }
        writeFileAtomically(url(), bytes, 0600);
    } catch (...) {
    }
}

} // namespace lumivane
