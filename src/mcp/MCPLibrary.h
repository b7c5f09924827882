#pragma once
#include "core/KeepOnDevice/OutboundGate.h"
#include "core/Library/ArtifactStore.h"
#include "core/Library/MeetingFolderStore.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Words/WordFixLayer.h"
#include "core/Words/WordFixStore.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumivane {

class MeetingDatabase;

// The MCP server's view of the library. Every tool call works on its own copy, reads the library
// folder afresh and keeps nothing between calls. Refusals are MCPToolFailure; any other failure goes
// to the dispatcher unchanged.
class MCPLibrary {
public:
    struct Meeting {
        MeetingMetadata metadata;
        MeetingArtifacts artifacts;
    };

    // The kept and protected flags of the loaded records; identifiers it does not know count as both.
    class LoadedMeetings final : public KeptMeetingLookup {
    public:
        explicit LoadedMeetings(const std::vector<Meeting>& meetings);
        bool isKeptOnDevice(const Uuid& meetingID) const override;
        bool hasProtectedText(const Uuid& meetingID) const override;

    private:
        std::map<Uuid, bool> kept_;
        std::map<Uuid, bool> protected_;
    };

    explicit MCPLibrary(ArtifactStore store);

    ArtifactStore store;
    std::shared_ptr<MeetingDatabase> database;
    std::optional<MeetingFolderStore> folderStore;
    std::function<void(const Uuid&)> didSave;
    std::optional<std::filesystem::path> keptSettingURL;
    std::optional<WordFixStore> wordFixStore;
    std::optional<std::filesystem::path> connectionsURL;
    bool readsKept = false;

    // Runs one tool over arguments already checked against its schema; returns the result text.
    std::string run(const std::string& name, const nlohmann::json& arguments) const;

    std::vector<Meeting> allMeetings() const;
    static std::shared_ptr<const LoadedMeetings> lookup(const std::vector<Meeting>& meetings);
    std::pair<std::vector<Meeting>, OutboundClearance> visibleMeetings() const;
    Meeting meeting(const nlohmann::json& arguments, const std::optional<std::vector<Meeting>>& among) const;
    std::pair<Meeting, OutboundClearance> readableMeeting(const nlohmann::json& arguments) const;
    // True for a regular file, false when nothing is there; refuses links and other kinds of item.
    static bool exists(const std::filesystem::path& file);
    // Compact JSON with sorted keys and "/" unescaped.
    static std::string json(const nlohmann::json& value);
    static std::int64_t integer(const nlohmann::json& arguments, const std::string& key, std::int64_t defaultValue);
    std::string transcriptText(const Meeting& meeting) const;
    std::string savedTranscriptText(const Meeting& meeting) const;

    // The tools.
    std::string listMeetings(const nlohmann::json& arguments) const;
    std::string getMeeting(const nlohmann::json& arguments) const;
    std::string searchMeetings(const nlohmann::json& arguments) const;
    std::string search(const std::string& query, std::int64_t limit) const;
    std::string searchableText(const Meeting& meeting) const;
    std::string getTranscript(const nlohmann::json& arguments) const;
    std::string save(const nlohmann::json& arguments) const;
    static bool canSetTitle(const MeetingMetadata& metadata);

    static nlohmann::json metadata(const MeetingMetadata& record);
    static std::int64_t durationMinutes(const MeetingMetadata& record);

    static const std::string& keptMessage();
    // The person's word fixes for the meeting's folder, less those undone in it, with the hand edits
    // of its transcript lines.
    WordFixLayer layer(const Meeting& meeting) const;

private:
    std::string noteText(const std::filesystem::path& file) const;
};

// The automatic title's time: the start time, without the date, in the short style of the current
// locale and time zone.
std::string shortLocalTime(Instant instant);

} // namespace lumivane
