#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The structured note a model writer returns before it becomes Markdown; every item cites the ids of
// the numbered transcript sentences it rests on.
struct MeetingNotesDetail {
    std::string text;
    std::vector<std::int64_t> sourceIDs;
    bool operator==(const MeetingNotesDetail&) const = default;
};

struct MeetingNotesPoint {
    std::string text;
    std::vector<std::int64_t> sourceIDs;
    std::vector<MeetingNotesDetail> details;
    bool operator==(const MeetingNotesPoint&) const = default;
};

struct MeetingNotesTopic {
    std::string title;
    std::vector<MeetingNotesPoint> points;
    bool operator==(const MeetingNotesTopic&) const = default;
};

struct MeetingNotesAction {
    std::string what;
    std::optional<std::string> owner;
    std::vector<std::int64_t> sourceIDs;
    bool operator==(const MeetingNotesAction&) const = default;
};

struct MeetingNotes {
    std::string title;
    std::vector<MeetingNotesTopic> topics;
    std::vector<MeetingNotesPoint> decisions;
    std::vector<MeetingNotesAction> actions;
    std::vector<MeetingNotesPoint> questions;
    bool operator==(const MeetingNotes&) const = default;

    nlohmann::json toJSON() const;
    // Strict about required members; unknown members are ignored. Throws JSONDecodingError.
    static MeetingNotes fromJSON(const nlohmann::json& value);
};

namespace MeetingNotesComposer {
// The structured-output schema given to cloud providers for MeetingNotes.
const nlohmann::json& jsonSchema();
} // namespace MeetingNotesComposer

} // namespace lumivane
