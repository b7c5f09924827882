#pragma once

#include "storage/Hub/HubReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The texts, limits and grouping shown around a hub's lists.
struct HubContent {
    static constexpr std::int64_t todoLimit = 10;
    static constexpr std::int64_t decisionLimit = 10;
    static constexpr std::int64_t showAllLimit = 1000;
    static constexpr std::size_t overviewLines = 6;
    static constexpr double undoSeconds = 2.0;

    // A run of neighbouring to-dos of one meeting.
    struct TodoGroup {
        Uuid meetingID;
        std::string title;
        Instant startedAt;
        bool isNote = false;
        std::vector<HubTodo> todos;
        bool operator==(const TodoGroup&) const = default;
    };

    struct OverviewPreview {
        std::string text;
        bool hasMore = false;
        bool operator==(const OverviewPreview&) const = default;
    };

    struct SplitItem {
        std::string text;
        std::optional<std::string> owner;
        std::optional<std::string> timecode;
        bool operator==(const SplitItem&) const = default;
    };

    static std::optional<std::string> countLine(std::int64_t meetings, std::int64_t notes);
    static std::optional<std::string> showAllTitle(std::int64_t total, std::int64_t shown);
    static std::vector<TodoGroup> groups(const std::vector<HubTodo>& todos);
    static OverviewPreview overviewPreview(std::string_view stored);
    static bool isBlank(std::string_view stored);
    static std::string sourceLine(std::string_view title, std::string_view when);
    static std::string momentTitle(std::int64_t seconds);
    static SplitItem splitItem(std::string_view text);
};

// The storage module's text lookup (text domain "lumivane-storage").
std::string storageText(std::string_view english);

} // namespace lumivane
