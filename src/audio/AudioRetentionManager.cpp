#include "audio/AudioRetentionManager.h"

#include "audio/FileOperations.h"
#include "audio/WaveFileSink.h"

#include <algorithm>

namespace lumivane {

namespace fs = std::filesystem;

std::string_view rawValue(AudioRetentionPolicy policy) {
    return policy == AudioRetentionPolicy::forever ? "forever" : "delete";
}

std::optional<AudioRetentionPolicy> audioRetentionPolicyFromRaw(std::string_view raw) {
    if (raw == "delete") return AudioRetentionPolicy::deleteAfterProcessing;
    if (raw == "forever") return AudioRetentionPolicy::forever;
    return std::nullopt;
}

namespace {

template <typename Items, typename Describe>
std::string joined(const Items& items, const std::string& separator, Describe describe) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty()) text += separator;
        text += describe(item);
    }
    return text;
}

} // namespace

AudioRetentionError AudioRetentionError::missingRequiredChannels(std::vector<Path> missing) {
    AudioRetentionError error(Case::missingRequiredChannels);
    error.message_ = "Raw audio retention was not changed because required channel files are missing: " +
                     joined(missing, ", ", [](const Path& p) { return p.filename().string(); }) + ".";
    error.paths_ = std::move(missing);
    return error;
}
AudioRetentionError AudioRetentionError::artifactOutsideMeeting(const Path& path) {
    AudioRetentionError error(Case::artifactOutsideMeeting);
    error.paths_ = {path};
    error.message_ = "Refusing to move an audio artifact outside the selected meeting folder: " + path.string() + ".";
    return error;
}
AudioRetentionError AudioRetentionError::symbolicLinkArtifact(const Path& path) {
    AudioRetentionError error(Case::symbolicLinkArtifact);
    error.paths_ = {path};
    error.message_ = "Refusing to move a symbolic-link audio artifact: " + path.string() + ".";
    return error;
}
AudioRetentionError AudioRetentionError::trashDidNotReturnLocation(const Path& path) {
    AudioRetentionError error(Case::trashDidNotReturnLocation);
    error.paths_ = {path};
    error.message_ = "The system moved " + path.filename().string() + " but did not report its recoverable Trash location.";
    return error;
}
AudioRetentionError AudioRetentionError::trashFailedButRestored(const std::string& primary) {
    AudioRetentionError error(Case::trashFailedButRestored);
    error.message_ = "Moving raw audio to Trash failed, so Lumivane restored every item to its meeting folder. " + primary;
    return error;
}
AudioRetentionError AudioRetentionError::partialTrashFailure(const std::string& primary,
                                                             std::vector<std::string> restorationFailures,
                                                             std::vector<Path> recoverableTrashLocations) {
    AudioRetentionError error(Case::partialTrashFailure);
    error.message_ = "Moving raw audio to Trash failed (" + primary + "). Some rollback moves also failed: " +
                     joined(restorationFailures, "; ", [](const std::string& line) { return line; }) +
                     ". Preserved Trash locations: " +
                     joined(recoverableTrashLocations, ", ", [](const Path& p) { return p.string(); }) + ".";
    error.failures_ = std::move(restorationFailures);
    error.paths_ = std::move(recoverableTrashLocations);
    return error;
}
AudioRetentionError AudioRetentionError::restoreTargetAlreadyExists(const Path& path) {
    AudioRetentionError error(Case::restoreTargetAlreadyExists);
    error.paths_ = {path};
    error.message_ =
        "Lumivane would not overwrite an existing audio artifact while restoring it: " + path.string() + ".";
    return error;
}
AudioRetentionError AudioRetentionError::channelsInDifferentDirectories() {
    AudioRetentionError error(Case::channelsInDifferentDirectories);
    error.message_ = "Refusing to apply one retention action to audio channels in different meeting folders.";
    return error;
}

namespace {

struct MovedItem {
    fs::path original;
    fs::path trashed;
};

std::string lowercased(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::vector<fs::path> knownAudioArtifacts(const fs::path& meeting, const fs::path& microphone, const fs::path& system) {
    std::vector<fs::path> candidates{microphone, system, WaveFileSink::chunkDirectory(microphone),
                                     WaveFileSink::chunkDirectory(system)};
    std::error_code error;
    fs::directory_iterator it(meeting, error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if ((startsWith(name, "mic.corrupt-") || startsWith(name, "system.corrupt-")) &&
            lowercased(it->path().extension().string()) == ".wav") {
            candidates.push_back(it->path());
        }
    }
    if (error) audiofiles::throwErrno("list", meeting, error.value());
    std::vector<fs::path> items;
    for (const auto& candidate : candidates) {
        if (audiofiles::itemExists(candidate)) items.push_back(candidate);
    }
    return items;
}

void validate(const std::vector<fs::path>& items, const fs::path& meeting) {
    const std::string root = meeting.lexically_normal().string();
    const std::string prefix = root.ends_with('/') ? root : root + "/";
    for (const auto& item : items) {
        const fs::path standardised = item.lexically_normal();
        if (!startsWith(standardised.string(), prefix)) throw AudioRetentionError::artifactOutsideMeeting(standardised);
        if (audiofiles::itemKind(standardised).isSymbolicLink) throw AudioRetentionError::symbolicLinkArtifact(standardised);
    }
}

std::vector<std::string> restoreMovedItems(const std::vector<MovedItem>& moved, Trash& trash) {
    std::vector<std::string> failures;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        std::string failure;
        if (audiofiles::itemExists(it->original)) {
            failure = AudioRetentionError::restoreTargetAlreadyExists(it->original).errorDescription();
        } else {
            try {
                trash.restoreItem(it->trashed, it->original);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }
        if (!failure.empty()) failures.push_back(it->trashed.string() + " \u2192 " + it->original.string() + ": " + failure);
    }
    return failures;
}

} // namespace

AudioTrashResult AudioRetentionManager::apply(AudioRetentionPolicy policy, const fs::path& microphoneURL,
                                              const fs::path& systemURL, Trash& trash) {
    if (policy == AudioRetentionPolicy::forever) return {};
    const fs::path meeting = microphoneURL.parent_path();
    if (microphoneURL.lexically_normal().parent_path() != systemURL.lexically_normal().parent_path()) {
        throw AudioRetentionError::channelsInDifferentDirectories();
    }
    std::vector<fs::path> missing;
    for (const auto& channel : {microphoneURL, systemURL}) {
        std::error_code error;
        if (!fs::exists(channel, error)) missing.push_back(channel);
    }
    if (!missing.empty()) throw AudioRetentionError::missingRequiredChannels(std::move(missing));

    const auto items = knownAudioArtifacts(meeting, microphoneURL, systemURL);
    validate(items, meeting);

    std::vector<MovedItem> moved;
    std::string primary;
    for (const auto& item : items) {
        std::optional<fs::path> trashed;
        try {
            trashed = trash.trashItem(item);
        } catch (const std::exception& error) {
            primary = error.what();
            break;
        }
        if (!trashed) {
            primary = AudioRetentionError::trashDidNotReturnLocation(item).errorDescription();
            break;
        }
        moved.push_back({item, *trashed});
    }
    if (primary.empty()) {
        AudioTrashResult result;
        for (const auto& entry : moved) result.trashedItems.push_back(entry.trashed);
        return result;
    }
    auto failures = restoreMovedItems(moved, trash);
    if (failures.empty()) throw AudioRetentionError::trashFailedButRestored(primary);
    std::vector<fs::path> locations;
    for (const auto& entry : moved) locations.push_back(entry.trashed);
    throw AudioRetentionError::partialTrashFailure(primary, std::move(failures), std::move(locations));
}

} // namespace lumivane
