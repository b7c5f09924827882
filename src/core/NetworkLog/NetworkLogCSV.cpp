#include "core/NetworkLog/NetworkLogCSV.h"

#include "core/json/ISO8601Date.h"

#include <sys/stat.h>

namespace lumivane {

namespace {

std::string escaped(std::string field) {
    if (!field.empty()) {
        const char first = field[0];
        if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r')
            field.insert(field.begin(), '\'');
    }
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace

std::string NetworkLogCSV::result(const NetworkEntry& entry) {
    if (entry.isLoopback()) return "This computer only";
    switch (entry.outcome) {
    case NetworkEntry::Outcome::pending: return "Started";
    case NetworkEntry::Outcome::answered: return "Answered";
    case NetworkEntry::Outcome::notSent: return "Not sent";
    case NetworkEntry::Outcome::failed: return "Failed";
    }
    return "Failed";
}

std::string NetworkLogCSV::make(const std::vector<NetworkEntry>& entries) {
    std::string text = header;
    text += "\r\n";
    for (const auto& entry : entries) {
        std::string meetings;
        for (const auto& id : entry.meetingIDs) {
            if (!meetings.empty()) meetings += ' ';
            meetings += id.uuidString();
        }
        const std::string fields[] = {
            ISO8601Date::format(entry.date),
            std::string(network_feature::exportTitle(entry.feature)),
            entry.host,
            entry.sent ? std::to_string(*entry.sent) : std::string(),
            entry.received ? std::to_string(*entry.received) : std::string(),
            result(entry),
            meetings,
        };
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            if (i > 0) text += ',';
            text += escaped(fields[i]);
        }
        text += "\r\n";
    }
    return text;
}

std::int64_t LibrarySize::bytes(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    if (error) return 0;
    std::int64_t total = 0;
    for (auto it = walk; it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0) continue;
        if (S_ISREG(info.st_mode)) total += static_cast<std::int64_t>(info.st_size);
    }
    return total;
}

} // namespace lumivane
