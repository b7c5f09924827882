#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumivane {

// A place off this computer that a folder syncs to.
struct CloudLocation {
    struct Provider {
        std::string name;
        bool operator==(const Provider&) const = default;
    };
    struct Unknown {
        bool operator==(const Unknown&) const = default;
    };
    struct NetworkDrive {
        bool operator==(const NetworkDrive&) const = default;
    };
    using Kind = std::variant<Provider, Unknown, NetworkDrive>;

    Kind kind;

    static CloudLocation provider(std::string name) { return CloudLocation{Provider{std::move(name)}}; }
    static CloudLocation unknown() { return CloudLocation{Unknown{}}; }
    static CloudLocation networkDrive() { return CloudLocation{NetworkDrive{}}; }

    std::optional<std::string> providerName() const;
    // The end of a sentence saying why the folder leaves this computer ("because this folder syncs to Dropbox.").
    std::string becausePhrase() const;
    bool operator==(const CloudLocation&) const = default;
};

// Where a folder lies: on this computer, or somewhere it leaves it for.
struct LinkedFolderLocation {
    std::optional<CloudLocation> cloud;  // none: this computer

    static LinkedFolderLocation thisMac() { return {}; }
    static LinkedFolderLocation inCloud(CloudLocation location) { return LinkedFolderLocation{std::move(location)}; }
    bool isCloud() const { return cloud.has_value(); }
    bool operator==(const LinkedFolderLocation&) const = default;
};

// Decides whether a folder stays on this computer, failing closed: whatever cannot be established
// counts as an unknown cloud.
struct LinkedFolderClassifier {
    struct NamedSyncRoot {
        std::filesystem::path url;
        std::string provider;
    };
    // true: a network volume; false: local; none: no answer.
    using VolumeQuestion = std::function<std::optional<bool>(const std::filesystem::path&)>;

    std::vector<std::filesystem::path> iCloudDriveRoots;
    std::vector<std::filesystem::path> fileProviderRoots;
    std::vector<NamedSyncRoot> namedSyncRoots;
    VolumeQuestion isNetworkVolume = volumeIsNetwork;
    VolumeQuestion isSyncedByICloud = itemIsSyncedByICloud;

    static LinkedFolderClassifier forCurrentUser();
    LinkedFolderLocation classify(const std::filesystem::path& folder) const;

    static CloudLocation::Kind providerKind(std::string_view fileProviderFolder);
    // The file system of the mount holding `path`, from /proc/self/mountinfo.
    static std::optional<bool> volumeIsNetwork(const std::filesystem::path& path);
    // There is no iCloud on this system: a definite no.
    static std::optional<bool> itemIsSyncedByICloud(const std::filesystem::path& path);

    // Whether a mount of this file system type lies on another machine; none for an unknown answer.
    static bool isNetworkFileSystemType(std::string_view type);
    // The file system type of the mount that holds `path`, read from a mountinfo text.
    static std::optional<std::string> fileSystemType(const std::filesystem::path& path, std::string_view mountinfo);

private:
    std::optional<CloudLocation> namedLocation(const std::filesystem::path& path) const;
};

} // namespace lumivane
