#include "core/Gemma/GemmaCatalog.h"

#include <nlohmann/json.hpp>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <system_error>

namespace lumivane {

namespace {

constexpr std::uint64_t e4bMinimumMemory = 11ULL * GemmaCatalog::gibibyte;
constexpr std::uint64_t e2bMinimumMemory = 8ULL * GemmaCatalog::gibibyte;

GemmaModelPin pin(const std::string& host, const char* id, const char* fullName, const char* fileName,
                  const char* repository, const char* revision, const GemmaCatalogConfiguration::Published& published,
                  std::uint64_t minimumMemory, bool offered) {
    const std::string base = "https://" + host + "/google/" + repository;
    return GemmaModelPin{
        .id = id,
        .displayName = "Gemma",
        .fullName = fullName,
        .fileName = fileName,
        .url = base + "/resolve/" + revision + "/" + fileName,
        .bytes = published.bytes,
        .sha256 = published.sha256,
        .modelCardURL = base + "/blob/" + revision + "/README.md",
        .minimumMemoryBytes = minimumMemory,
        // Without a published digest nothing could prove the file good, so the pin is not offered.
        .offered = offered && published.bytes > 0 && published.sha256.size() == 64,
        .license = "Apache-2.0",
    };
}

bool isLowerHex(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool isHostName(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':';
        if (!ok) return false;
    }
    return true;
}

const GemmaCatalogConfiguration& installedConfiguration() {
    static const GemmaCatalogConfiguration configuration =
        GemmaCatalogConfiguration::read(GemmaCatalogConfiguration::installedFile());
    return configuration;
}

std::optional<std::uint64_t> readNumberFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word == "max") return std::nullopt;
    try {
        return std::stoull(word);
    } catch (...) {
        return std::nullopt;
    }
}

// The cgroup v2 limit of this process, when one is set.
std::optional<std::uint64_t> cgroupLimit() { return readNumberFile("/sys/fs/cgroup/memory.max"); }

} // namespace

GemmaCatalogConfiguration GemmaCatalogConfiguration::read(const std::filesystem::path& file) {
    GemmaCatalogConfiguration configuration;
    std::ifstream in(file);
    if (!in) return configuration;
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) return configuration;
    if (const auto host = json.find("host"); host != json.end() && host->is_string() &&
                                               isHostName(host->get<std::string>())) {
        configuration.host = host->get<std::string>();
    }
    const auto models = json.find("models");
    if (models == json.end() || !models->is_object()) return configuration;
    const auto published = [&](const char* id, Published& into) {
        const auto entry = models->find(id);
        if (entry == models->end() || !entry->is_object()) return;
        const auto bytes = entry->find("bytes");
        const auto sha = entry->find("sha256");
        if (bytes == entry->end() || !bytes->is_number_unsigned() || sha == entry->end() || !sha->is_string()) return;
        if (!isLowerHex(sha->get<std::string>())) return;
        into.bytes = bytes->get<std::uint64_t>();
        into.sha256 = sha->get<std::string>();
    };
    published("gemma-4-e4b", configuration.e4b);
    published("gemma-4-e2b", configuration.e2b);
    return configuration;
}

std::filesystem::path GemmaCatalogConfiguration::installedFile() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return program.parent_path().parent_path() / "share" / "lumivane" / "gemma-catalog.json";
}

namespace GemmaCatalog {

const GemmaRunSettings& run() {
    static const GemmaRunSettings settings;
    return settings;
}

GemmaModelPin e4b(const GemmaCatalogConfiguration& configuration) {
    return pin(configuration.host, "gemma-4-e4b", "Gemma 4 E4B", "gemma-4-E4B_q4_0-it.gguf",
               "gemma-4-E4B-it-qat-q4_0-gguf", "4b4a2c1d584be7264f87aac328a1bc739ce81b6c", configuration.e4b,
               e4bMinimumMemory, true);
}

GemmaModelPin e2b(const GemmaCatalogConfiguration& configuration) {
    return pin(configuration.host, "gemma-4-e2b", "Gemma 4 E2B", "gemma-4-E2B_q4_0-it.gguf",
               "gemma-4-E2B-it-qat-q4_0-gguf", "675cff42a74c774d6cb76f76d8eacb49b48c9b93", configuration.e2b,
               e2bMinimumMemory, false);
}

const GemmaModelPin& e4b() {
    static const GemmaModelPin value = e4b(installedConfiguration());
    return value;
}

const GemmaModelPin& e2b() {
    static const GemmaModelPin value = e2b(installedConfiguration());
    return value;
}

std::vector<GemmaModelPin> models() { return {e4b(), e2b()}; }

const GemmaModelPin& offeredModel() { return e4b(); }

std::optional<GemmaModelPin> model(const std::string& id) {
    for (const auto& candidate : models()) {
        if (candidate.id == id) return candidate;
    }
    return std::nullopt;
}

bool loads(const GemmaModelPin& pin, std::uint64_t availableBytes) { return availableBytes >= neededToLoad(pin); }

std::uint64_t neededToLoad(const GemmaModelPin& pin) { return pin.bytes + loadHeadroomBytes; }

std::string footerIn(const std::string& languageCode) {
    static const std::map<std::string, std::string> footers = {
        {"en", "Written on-device with Gemma"},
        {"de", "Auf dem Gerät mit Gemma geschrieben"},
        {"es", "Escrita en el dispositivo con Gemma"},
        {"fr", "R\u00e9dig\u00e9e sur l\u2019appareil avec Gemma"},
    };
    const auto found = footers.find(languageCode);
    return found == footers.end() ? std::string(GemmaCatalog::footer) : found->second;
}

std::string gigabytes(std::uint64_t bytes) {
    const std::uint64_t b = bytes + 50000000ULL;
    return std::to_string(b / 1000000000ULL) + "." + std::to_string((b / 100000000ULL) % 10) + " GB";
}

} // namespace GemmaCatalog

std::string GemmaMemoryShortfall::logFields() const {
    return "freeBytes=" + std::to_string(freeBytes) + " neededBytes=" + std::to_string(neededBytes);
}

namespace GemmaOffer {

GemmaDevice thisDevice(bool engineBuiltIn) {
    return GemmaDevice{GemmaSystem::physicalMemoryBytes(), true, engineBuiltIn};
}

bool offered(const GemmaModelPin& pin, const GemmaDevice& device) {
    return pin.offered && device.is64Bit && device.engineBuiltIn && device.memoryBytes >= pin.minimumMemoryBytes;
}

} // namespace GemmaOffer

namespace GemmaSystem {

std::optional<std::uint64_t> availableMemoryBytes() {
    std::ifstream in("/proc/meminfo");
    std::optional<std::uint64_t> available;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        std::istringstream fields(line.substr(13));
        std::uint64_t kibibytes = 0;
        if (fields >> kibibytes) available = kibibytes * 1024ULL;
        break;
    }
    if (!available) return std::nullopt;
    if (const auto limit = cgroupLimit()) {
        const auto current = readNumberFile("/sys/fs/cgroup/memory.current").value_or(0);
        const auto left = *limit > current ? *limit - current : 0;
        if (left < *available) available = left;
    }
    return available;
}

std::uint64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    std::uint64_t installed = pages > 0 && pageSize > 0
                                  ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                  : 0;
    if (const auto limit = cgroupLimit(); limit && *limit < installed) installed = *limit;
    return installed;
}

std::uint64_t freeDiskBytes(const std::filesystem::path& path) {
    std::filesystem::path probe = path;
    std::error_code error;
    while (!std::filesystem::exists(probe, error)) {
        if (std::distance(probe.begin(), probe.end()) < 2 || !probe.has_parent_path() ||
            probe.parent_path() == probe) {
            return 0;
        }
        probe = probe.parent_path();
    }
    struct statvfs volume {};
    if (statvfs(probe.c_str(), &volume) != 0) return 0;
    return static_cast<std::uint64_t>(volume.f_bavail) * static_cast<std::uint64_t>(volume.f_frsize);
}

std::int64_t activeProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? count : 1;
}

bool lowPowerMode() {
    std::ifstream in("/sys/firmware/acpi/platform_profile");
    std::string profile;
    return static_cast<bool>(in >> profile) && profile == "low-power";
}

} // namespace GemmaSystem

} // namespace lumivane
