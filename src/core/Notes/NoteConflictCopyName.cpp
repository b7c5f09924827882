#include "core/Notes/NoteConflictCopyName.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace lumivane::NoteConflictCopyName {

namespace {

std::string validNode(std::string_view node)
{
    if (node.size() != 8) {
        return "00000000";
    }
    std::string lower;
    for (char c : node) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) {
            return "00000000";
        }
        lower += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    }
    return lower;
}

} // namespace

std::filesystem::path url(const std::filesystem::path& besides, std::string_view node, Instant date)
{
    const double millis = std::floor(date.secondsSince1970() * 1000);
    const long long count = millis > 0 && millis < 9.2e18 ? static_cast<long long>(millis) : 0;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%015lld", count);
    const auto nodeName = validNode(node);
    const auto stem = besides.stem().string();
    auto extension = besides.extension().string(); // with its dot, or empty
    const auto name = stem + ".conflict-" + nodeName + "-" + digits + "-0000-" + nodeName + (extension.empty() ? "." : extension);
    return besides.parent_path() / name;
}

} // namespace lumivane::NoteConflictCopyName
