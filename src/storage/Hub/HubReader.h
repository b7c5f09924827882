#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"
#include "storage/HubDecisionRow.h"
#include "storage/HubItemSource.h"
#include "storage/HubTodoRow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class MeetingDatabase;

// A meeting as a hub knows it; the caller builds it from its library list.
struct HubMeeting {
    Uuid id;
    std::string title;
    Instant startedAt;
    bool isNote = false;
    bool operator==(const HubMeeting&) const = default;
};

// Everything a tick needs to find a to-do again in its note.
struct HubTodoReference {
    Uuid meetingID;
    HubItemSource source = HubItemSource::written;
    std::int64_t blockIndex = 0;
    std::int64_t itemIndex = 0;
    std::string text;
    std::int64_t occurrence = 0;
    bool operator==(const HubTodoReference&) const = default;
};

// A to-do as a hub shows it.
struct HubTodo {
    HubTodoRow row;
    std::int64_t occurrence = 0; // earlier to-dos of the same meeting, source and normalised text
    std::string meetingTitle;
    Instant startedAt;
    bool isNote = false;

    std::string id() const { return row.id(); }
    const Uuid& meetingID() const { return row.meetingID; }
    HubTodoReference reference() const {
        return {row.meetingID, row.source, row.blockIndex, row.itemIndex, row.text, occurrence};
    }
    bool operator==(const HubTodo&) const = default;
};

struct HubDecision {
    HubDecisionRow row;
    std::string meetingTitle;
    Instant startedAt;

    std::string id() const { return row.id(); }
    const Uuid& meetingID() const { return row.meetingID; }
    // The row's text without timestamp anchors, trimmed.
    std::string text() const;
    bool operator==(const HubDecision&) const = default;
};

struct HubPageContent {
    std::vector<HubTodo> todos;
    std::int64_t todoTotal = 0;
    std::vector<HubDecision> decisions;
    static HubPageContent empty() { return {}; }
    bool operator==(const HubPageContent&) const = default;
};

// Reads a hub's open to-dos and latest decisions from the index. Never fails: whatever cannot be
// read reads as empty. The index reads run on the database's own executor.
struct HubReader {
    struct Todos {
        std::vector<HubTodo> items;
        std::int64_t total = 0;
    };

    static Todos todos(const std::vector<HubMeeting>& meetings, std::optional<std::int64_t> limit, MeetingDatabase& database);
    static std::vector<HubDecision> decisions(const std::vector<HubMeeting>& meetings, std::int64_t limit, MeetingDatabase& database);
    static HubPageContent page(const std::vector<HubMeeting>& meetings, bool showsAll, MeetingDatabase& database);
    static std::string normalized(std::string_view text);
};

} // namespace lumivane
