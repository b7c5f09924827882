#pragma once

#include "app/Model/LumivaneAppModel.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace lumivane {

// The values of one AI note run, shared by its request, saving and failure stages.
struct EnhancementRun {
    MeetingListItem item;
    bool askedByPerson = false;
    EnhancementProvider provider = EnhancementProvider::anthropic;
    std::string apiKey;
    std::string model;
    // The model as log lines show it: the key replaced and the text cleaned.
    std::string loggedModel;
    std::optional<MeetingTemplate> writingTemplate;
    ArtifactStore store{std::filesystem::path()};
    std::optional<EarlyCloudNote> early;
    std::optional<NoteStyle> style;
    std::function<Task<>()> beforeSaving;
    std::optional<TranscriptDocument> liveTranscript;
    std::stop_token cancelled;
};

} // namespace lumivane
