#include "core/Notes/SyncConflictCopies.h"

#include <algorithm>
#include <array>

namespace lumivane {
namespace {

bool allOf(std::string_view text, bool (*accept)(char)) { return std::all_of(text.begin(), text.end(), accept); }
bool lowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<SyncConflictCopies::Parsed> SyncConflictCopies::parse(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> documents{{{"meeting", "json"},
                                                                                            {"transcript", "json"},
                                                                                            {"raw-notes", "md"},
                                                                                            {"smart-summary", "md"},
                                                                                            {"enhanced", "md"},
                                                                                            {"edits", "json"}}};
    constexpr std::string_view marker = ".conflict-";
    for (const auto& [document, extension] : documents) {
        if (name.substr(0, document.size()) != document) continue;
        auto rest = name.substr(document.size());
        if (rest.substr(0, marker.size()) != marker) continue;
        rest.remove_prefix(marker.size());
        // node(8) - millis(15) - counter(4) - node(8) . extension
        constexpr std::size_t stamp = 8 + 1 + 15 + 1 + 4 + 1 + 8;
        if (rest.size() < stamp + 1 || rest[stamp] != '.') return std::nullopt;
        const auto node = rest.substr(0, 8);
        const auto millis = rest.substr(9, 15);
        const auto counter = rest.substr(25, 4);
        const auto secondNode = rest.substr(30, 8);
        if (rest[8] != '-' || rest[24] != '-' || rest[29] != '-') return std::nullopt;
        if (!allOf(node, lowerHex) || !allOf(millis, digit) || !allOf(counter, lowerHex) || !allOf(secondNode, lowerHex)) {
            return std::nullopt;
        }
        if (node != secondNode) return std::nullopt;
        if (rest.substr(stamp + 1) != extension) return std::nullopt;
        long long value = 0;
        for (const char c : millis) value = value * 10 + (c - '0');
        return Parsed{std::string(document) + "." + std::string(extension), std::string(node),
                      Instant::fromSecondsSince1970(static_cast<double>(value) / 1000.0)};
    }
    return std::nullopt;
}

std::string SyncConflictCopies::Copy::documentLabel() const {
    if (documentName == "enhanced.md" || documentName == "smart-summary.md") return "note";
    if (documentName == "raw-notes.md") return "typed notes";
    if (documentName == "transcript.json") return "transcript";
    if (documentName == "meeting.json") return "meeting details";
    if (documentName == "edits.json") return "transcript edits";
    return "file";
}

std::vector<SyncConflictCopies::Copy> SyncConflictCopies::find(const std::filesystem::path& folder) {
    std::vector<Copy> copies;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return copies;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) return {};
        const auto name = it->path().filename().string();
        if (const auto parsed = parse(name)) copies.push_back({folder / name, parsed->documentName, parsed->node, parsed->writtenAt});
    }
    std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.writtenAt > b.writtenAt; });
    return copies;
}

} // namespace lumivane
