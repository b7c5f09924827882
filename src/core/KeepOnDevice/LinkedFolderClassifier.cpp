#include "core/KeepOnDevice/LinkedFolderClassifier.h"

#include "core/Localization/Localization.h"
#include "core/Localization/LocalizedFormat.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {

using Components = std::vector<std::string>;

std::string normalizedComponent(const std::string& component) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(component);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status)) text = composed;
    }
    text.toLower(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

Components componentsOf(const std::filesystem::path& path) {
    Components components;
    for (const auto& part : path.lexically_normal()) {
        const std::string text = part.string();
        if (text.empty()) continue;
        components.push_back(text);
    }
    return components;
}

std::vector<Components> variants(const std::filesystem::path& path) {
    Components components;
    for (const auto& each : componentsOf(path)) components.push_back(each == "/" ? each : normalizedComponent(each));
    std::vector<Components> all{components};
    const auto isSystemFolder = [](const std::string& name) { return name == "var" || name == "tmp" || name == "etc"; };
    if (components.size() >= 3 && components[1] == "private" && isSystemFolder(components[2])) {
        Components without{"/"};
        without.insert(without.end(), components.begin() + 2, components.end());
        all.push_back(without);
    } else if (components.size() >= 2 && isSystemFolder(components[1])) {
        Components with{"/", "private"};
        with.insert(with.end(), components.begin() + 1, components.end());
        all.push_back(with);
    }
    return all;
}

bool isPrefix(const Components& root, const Components& path) {
    if (root.size() > path.size()) return false;
    for (std::size_t i = 0; i < root.size(); ++i)
        if (root[i] != path[i]) return false;
    return true;
}

bool isInside(const std::vector<Components>& pathVariants, const std::filesystem::path& root) {
    for (const auto& rootVariant : variants(root))
        for (const auto& pathVariant : pathVariants)
            if (isPrefix(rootVariant, pathVariant)) return true;
    return false;
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string unescapeMountField(std::string_view field) {
    // mountinfo writes space, tab, newline and backslash as three-digit octal escapes.
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string_view::npos) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

} // namespace

std::optional<std::string> CloudLocation::providerName() const {
    if (const auto* provider = std::get_if<Provider>(&kind)) return provider->name;
    return std::nullopt;
}

std::string CloudLocation::becausePhrase() const {
    if (const auto* provider = std::get_if<Provider>(&kind))
        return LFormat("because this folder syncs to %@.", {provider->name});
    if (std::holds_alternative<NetworkDrive>(kind)) return L("because this folder is on a network drive.");
    return L("because this folder syncs to the cloud.");
}

LinkedFolderClassifier LinkedFolderClassifier::forCurrentUser() {
    std::vector<std::filesystem::path> homes{homeFolder()};
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        const std::filesystem::path second = entry->pw_dir;
        if (second.lexically_normal().string() != homes[0].lexically_normal().string()) homes.push_back(second);
    }
    LinkedFolderClassifier classifier;
    for (const auto& home : homes) {
        classifier.iCloudDriveRoots.push_back(home / "Library" / "Mobile Documents");
        classifier.fileProviderRoots.push_back(home / "Library" / "CloudStorage");
    }
    for (const auto& home : homes)
        for (const char* name : {"Dropbox", "Google Drive", "OneDrive", "Box"})
            classifier.namedSyncRoots.push_back({home / name, name});
    return classifier;
}

CloudLocation::Kind LinkedFolderClassifier::providerKind(std::string_view fileProviderFolder) {
    const std::string name = lowercased(fileProviderFolder);
    static const std::pair<const char*, const char*> prefixes[] = {
        {"dropbox", "Dropbox"}, {"googledrive", "Google Drive"}, {"onedrive", "OneDrive"},
        {"box-", "Box"},        {"icloud", "iCloud Drive"},      {"protondrive", "Proton Drive"},
    };
    for (const auto& [prefix, provider] : prefixes)
        if (name.starts_with(prefix)) return CloudLocation::Provider{provider};
    return CloudLocation::Unknown{};
}

std::optional<CloudLocation> LinkedFolderClassifier::namedLocation(const std::filesystem::path& path) const {
    const auto pathVariants = variants(path);
    for (const auto& root : iCloudDriveRoots)
        if (isInside(pathVariants, root)) return CloudLocation::provider("iCloud Drive");
    for (const auto& root : fileProviderRoots) {
        for (const auto& rootVariant : variants(root)) {
            for (const auto& pathVariant : pathVariants) {
                if (!isPrefix(rootVariant, pathVariant)) continue;
                const std::string folder =
                    pathVariant.size() > rootVariant.size() ? pathVariant[rootVariant.size()] : std::string();
                return CloudLocation{providerKind(folder)};
            }
        }
    }
    for (const auto& root : namedSyncRoots)
        if (isInside(pathVariants, root.url)) return CloudLocation::provider(root.provider);
    return std::nullopt;
}

LinkedFolderLocation LinkedFolderClassifier::classify(const std::filesystem::path& folder) const {
    const auto unknown = LinkedFolderLocation::inCloud(CloudLocation::unknown());
    if (folder.empty() || !folder.is_absolute()) return unknown;
    const std::filesystem::path standardized = folder.lexically_normal();
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(standardized, error);
    if (error) return unknown;
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return unknown;
    if (auto named = namedLocation(standardized)) return LinkedFolderLocation::inCloud(*named);
    if (auto named = namedLocation(resolved)) return LinkedFolderLocation::inCloud(*named);
    const auto network = isNetworkVolume ? isNetworkVolume(resolved) : std::nullopt;
    if (!network) return unknown;
    if (*network) return LinkedFolderLocation::inCloud(CloudLocation::networkDrive());
    std::filesystem::path current = resolved;
    while (true) {
        const auto synced = isSyncedByICloud ? isSyncedByICloud(current) : std::nullopt;
        if (!synced) return unknown;
        if (*synced) return LinkedFolderLocation::inCloud(CloudLocation::provider("iCloud Drive"));
        if (current == current.root_path() || !current.has_relative_path()) break;
        current = current.parent_path().lexically_normal();
    }
    return LinkedFolderLocation::thisMac();
}

bool LinkedFolderClassifier::isNetworkFileSystemType(std::string_view type) {
    static const std::string_view network[] = {
        "nfs",  "nfs4",      "cifs",           "smb3",          "smbfs",        "9p",           "ceph",
        "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs", "fuse.sshfs", "fuse.rclone", "fuse.gvfsd-fuse",
        "afs",  "ncpfs",     "lustre",         "fuse.s3fs",     "fuse.cephfs", "fuse.juicefs",
    };
    for (const auto each : network)
        if (type == each) return true;
    return false;
}

std::optional<std::string> LinkedFolderClassifier::fileSystemType(const std::filesystem::path& path,
                                                                  std::string_view mountinfo) {
    const auto target = componentsOf(path);
    std::optional<std::string> best;
    std::size_t bestLength = 0;
    std::istringstream lines{std::string(mountinfo)};
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        std::istringstream fields(line);
        std::vector<std::string> parts;
        std::string part;
        while (fields >> part) parts.push_back(part);
        if (parts.size() < 7) continue;
        std::size_t separator = 6;
        while (separator < parts.size() && parts[separator] != "-") ++separator;
        if (separator + 1 >= parts.size()) continue;
        const auto mountPoint = componentsOf(unescapeMountField(parts[4]));
        if (mountPoint.empty() || mountPoint.size() > target.size()) continue;
        bool prefix = true;
        for (std::size_t i = 0; i < mountPoint.size() && prefix; ++i) prefix = mountPoint[i] == target[i];
        // The last mount at the longest matching point wins: later mounts hide earlier ones.
        if (prefix && mountPoint.size() >= bestLength) {
            bestLength = mountPoint.size();
            best = parts[separator + 1];
        }
    }
    return best;
}

std::optional<bool> LinkedFolderClassifier::volumeIsNetwork(const std::filesystem::path& path) {
    std::ifstream file("/proc/self/mountinfo");
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    const auto type = fileSystemType(path, text.str());
    if (!type) return std::nullopt;
    return isNetworkFileSystemType(*type);
}

std::optional<bool> LinkedFolderClassifier::itemIsSyncedByICloud(const std::filesystem::path&) {
    return false;
}

} // namespace lumivane
