#pragma once

#include "platform/trash/Trash.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

enum class AudioRetentionPolicy { deleteAfterProcessing, forever };

std::string_view rawValue(AudioRetentionPolicy policy); // "delete", "forever"
std::optional<AudioRetentionPolicy> audioRetentionPolicyFromRaw(std::string_view raw);

struct AudioTrashResult {
    std::vector<std::filesystem::path> trashedItems; // where each item now lies, in the order moved
    bool operator==(const AudioTrashResult&) const = default;
};

class AudioRetentionError : public std::exception {
public:
    enum class Case {
        missingRequiredChannels,
        artifactOutsideMeeting,
        symbolicLinkArtifact,
        trashDidNotReturnLocation,
        trashFailedButRestored,
        partialTrashFailure,
        restoreTargetAlreadyExists,
        channelsInDifferentDirectories,
    };
    using Path = std::filesystem::path;

    static AudioRetentionError missingRequiredChannels(std::vector<Path> missing);
    static AudioRetentionError artifactOutsideMeeting(const Path& path);
    static AudioRetentionError symbolicLinkArtifact(const Path& path);
    static AudioRetentionError trashDidNotReturnLocation(const Path& path);
    static AudioRetentionError trashFailedButRestored(const std::string& primary);
    static AudioRetentionError partialTrashFailure(const std::string& primary, std::vector<std::string> restorationFailures,
                                                   std::vector<Path> recoverableTrashLocations);
    static AudioRetentionError restoreTargetAlreadyExists(const Path& path);
    static AudioRetentionError channelsInDifferentDirectories();

    Case kind() const { return kind_; }
    const std::vector<Path>& paths() const { return paths_; }
    const std::vector<std::string>& restorationFailures() const { return failures_; }
    const std::string& errorDescription() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    explicit AudioRetentionError(Case kind) : kind_(kind) {}
    Case kind_;
    std::vector<Path> paths_;
    std::vector<std::string> failures_;
    std::string message_;
};

// Applies the user's raw-audio retention choice to one meeting: for deleteAfterProcessing, every raw
// audio item (channel files, chunk folders, set-aside corrupt copies) goes to the Trash as one
// all-or-nothing action. Synchronous.
namespace AudioRetentionManager {

AudioTrashResult apply(AudioRetentionPolicy policy, const std::filesystem::path& microphoneURL,
                       const std::filesystem::path& systemURL, Trash& trash);

} // namespace AudioRetentionManager

} // namespace lumivane
