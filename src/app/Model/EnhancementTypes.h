#pragma once

#include "app/Model/ModelTask.h"
#include "core/AIProviders/AIProviderSession.h"
#include "core/AIProviders/CloudNoteWriter.h"
#include "core/OnDeviceNotes/NumberedSentence.h"
#include "core/Processing/NoteStyle.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class UserDefaults;

// How the model reaches the cloud providers: the session every request goes through (recorded HTTP
// client, network log, vendor hosts) and the key store's two questions, by account name.
struct CloudAIWiring {
    AIProviderSession session;
    std::function<std::optional<std::string>(std::string_view account)> loadKey;
    std::function<bool(std::string_view account)> hasKey;
};

// An AI note started from the live transcript while its meeting is still processed. `result` is filled
// when the request ends with a note; `task` ends when the request ends either way.
struct EarlyCloudNote {
    Uuid meetingID;
    std::vector<NumberedSentence> sentences;
    NoteStyle style = NoteStyle::standard;
    std::shared_ptr<ModelTask> task;
    std::shared_ptr<std::optional<CloudNoteResult>> result = std::make_shared<std::optional<CloudNoteResult>>();
};

// Which note the meeting page showed last.
enum class SavedNoteSource { myNotes, enhanced };

// Which provider wrote a meeting's current AI note with the user's key, and when.
struct NoteWrittenWithKey {
    struct Record {
        std::string provider;
        Instant at;
        bool operator==(const Record&) const = default;
    };
    static std::string key(const Uuid& meetingID) { return "notes.writtenWithKey." + meetingID.uuidString(); }
    // Stored as {"provider", "at"}, the time as seconds since 2001-01-01 00:00:00 UTC.
    static void save(UserDefaults& defaults, const Uuid& meetingID, const Record& record);
    static std::optional<Record> load(const UserDefaults& defaults, const Uuid& meetingID);
};

// Whether a meeting's AI note was written from its live transcript.
struct NoteWrittenFromLiveTranscript {
    static std::string key(const Uuid& meetingID) {
        return "notes.writtenFromLiveTranscript." + meetingID.uuidString();
    }
    static void set(bool fromLive, const Uuid& meetingID, UserDefaults& defaults);
    static bool isSet(const UserDefaults& defaults, const Uuid& meetingID);
};

} // namespace lumivane
