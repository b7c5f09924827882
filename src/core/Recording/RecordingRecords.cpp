#include "core/Recording/RecordingRecords.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace lumivane::RecordingRecords {

namespace {

std::filesystem::path chunkFolder(const std::filesystem::path& file) {
    return file.parent_path() / ("." + file.stem().string() + ".chunks");
}

bool itemExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

} // namespace

MeetingMetadata carried(const MeetingMetadata& record, MeetingStatus status) {
    MeetingMetadata next(record.id, record.title, record.startedAt, std::nullopt, status, record.templateID,
                         record.captureMode, record.folderID);
    next.consentAttestedAt = record.consentAttestedAt;
    next.calendarEvent = record.calendarEvent;
    next.titleIsUserOwned = record.titleIsUserOwned;
    next.titleIsGuess = record.titleIsGuess;
    next.keepOnDevice = record.keepOnDevice;
    next.upgradedToCallAt = record.upgradedToCallAt;
    next.pinnedAt = record.pinnedAt;
    next.transcriptionLanguage = record.transcriptionLanguage;
    next.prep = record.prep;
    return next;
}

std::pair<std::filesystem::path, std::filesystem::path> unusedPauseSegmentURLs(const std::filesystem::path& microphone,
                                                                               const std::filesystem::path& system) {
    const auto folder = microphone.parent_path();
    const auto microphoneStem = microphone.stem().string();
    const auto systemStem = system.stem().string();
    for (std::int64_t n = 1;; ++n) {
        const std::string suffix = n == 1 ? "resume" : "resume-" + std::to_string(n);
        const auto mic = folder / (microphoneStem + "." + suffix + ".wav");
        const auto sys = folder / (systemStem + "." + suffix + ".wav");
        if (!itemExists(mic) && !itemExists(sys) && !itemExists(chunkFolder(mic)) && !itemExists(chunkFolder(sys)))
            return {mic, sys};
    }
}

std::vector<std::filesystem::path> silenceChunkDirectories(const std::filesystem::path& microphone,
                                                           const std::filesystem::path& system,
                                                           MeetingCaptureMode mode) {
    std::vector<std::filesystem::path> folders{chunkFolder(microphone)};
    if (mode == MeetingCaptureMode::conversation)
        folders.push_back(chunkFolder(system));
    return folders;
}

std::int64_t atLeastOneMinute(std::optional<std::int64_t> stored, std::int64_t fallback) {
    return std::max<std::int64_t>(1, stored.value_or(fallback));
}

std::int64_t roundedMilliseconds(double seconds) {
    const double milliseconds = seconds * 1000.0;
    if (!std::isfinite(milliseconds))
        return 0;
    return static_cast<std::int64_t>(std::llround(milliseconds));
}

double recordedSecondsAtStop(std::optional<double> measured, Instant startedAt, Instant endedAt) {
    if (measured)
        return *measured;
    return std::max(0.0, endedAt - startedAt);
}

} // namespace lumivane::RecordingRecords
