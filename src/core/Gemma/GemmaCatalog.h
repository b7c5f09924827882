#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// One pinned model file at a fixed revision of the model host.
struct GemmaModelPin {
    std::string id;
    std::string displayName;
    std::string fullName;
    std::string fileName;
    std::string url;
    std::uint64_t bytes = 0;  // expected size
    std::string sha256;       // expected digest, 64 lower-case hexadecimal digits
    std::string modelCardURL;
    std::uint64_t minimumMemoryBytes = 0;
    bool offered = false;
    std::string license;

    bool operator==(const GemmaModelPin&) const = default;
};

struct GemmaRunSettings {
    std::int64_t contextTokens = 32768;
    std::int64_t batchTokens = 1024;
    std::int32_t gpuLayers = -1;
    bool swaFull = false;
    float temperature = 0.3f;
    float topP = 0.9f;
    std::int32_t topK = 40;
    std::uint32_t seed = 7;
    std::int64_t outputCapShorter = 2500;
    std::int64_t outputCapStandard = 4096;
    std::int64_t windowMarginTokens = 64;
    std::int64_t titleTokenCap = 24;
    std::string turnOpen = "<|turn>user\n";
    std::string turnClose = "<turn|>\n<|turn>model\n";

    bool operator==(const GemmaRunSettings&) const = default;
};

// Where the pinned files come from. The published size and digest of each file are configuration:
// "gemma-catalog.json" in the installed data folder (share/lumivane beside the program) holds
// {"host": "...", "models": {"<id>": {"bytes": N, "sha256": "..."}}}. A pin whose digest is not
// configured is never offered, so no unchecked file is ever used.
struct GemmaCatalogConfiguration {
    struct Published {
        std::uint64_t bytes = 0;
        std::string sha256;
        bool operator==(const Published&) const = default;
    };
    std::string host = "huggingface.co";
    Published e4b;
    Published e2b;

    bool operator==(const GemmaCatalogConfiguration&) const = default;

    // Reads the file; a missing or unreadable file, or a bad member, leaves the defaults.
    static GemmaCatalogConfiguration read(const std::filesystem::path& file);
    // share/lumivane/gemma-catalog.json beside the running program.
    static std::filesystem::path installedFile();
};

namespace GemmaCatalog {

inline constexpr const char* folder = "models/llm";
inline constexpr const char* partSuffix = ".part";
inline constexpr std::uint64_t gibibyte = 1073741824ULL;
inline constexpr std::uint64_t freeSpaceMarginBytes = gibibyte;
inline constexpr std::uint64_t loadHeadroomBytes = gibibyte;
inline constexpr std::int64_t warmFeedEveryMilliseconds = 60000;
inline constexpr std::int64_t warmSkipBehindMilliseconds = 30000;
inline constexpr std::int64_t warmSettleMilliseconds = 15000;
inline constexpr std::uint64_t warmSkipFreeMemoryBelowBytes = gibibyte;
inline constexpr std::int64_t warmBackOffTimes = 2;
inline constexpr std::int64_t warmIdleUnloadMilliseconds = 600000;
inline constexpr std::int64_t warmThreadsDivisor = 4;
inline constexpr std::int64_t warmThreadsMaximum = 4;
inline constexpr std::int64_t warmTailReserveTokens = 2048;
inline constexpr const char* footer = "Written on-device with Gemma";
inline constexpr const char* settingsTitle = "Better notes without an AI key";
inline constexpr const char* notSummarizedHeading = "Not summarized";

const GemmaRunSettings& run();

// The pins made with the installed configuration (read once).
const GemmaModelPin& e4b();
const GemmaModelPin& e2b();
std::vector<GemmaModelPin> models();
const GemmaModelPin& offeredModel();
std::optional<GemmaModelPin> model(const std::string& id);

// The pins for a given configuration.
GemmaModelPin e4b(const GemmaCatalogConfiguration& configuration);
GemmaModelPin e2b(const GemmaCatalogConfiguration& configuration);

bool loads(const GemmaModelPin& pin, std::uint64_t availableBytes);
std::uint64_t neededToLoad(const GemmaModelPin& pin);
// The localised footer for a note language code, else the English one.
std::string footerIn(const std::string& languageCode);
// Decimal gigabytes with one decimal, halves up: "2.5 GB".
std::string gigabytes(std::uint64_t bytes);

} // namespace GemmaCatalog

struct GemmaDevice {
    std::uint64_t memoryBytes = 0;
    bool is64Bit = true;
    bool engineBuiltIn = false;
    bool operator==(const GemmaDevice&) const = default;
};

struct GemmaMemoryShortfall {
    std::uint64_t freeBytes = 0;
    std::uint64_t neededBytes = 0;
    bool operator==(const GemmaMemoryShortfall&) const = default;
    // "freeBytes=N neededBytes=M"
    std::string logFields() const;
};

namespace GemmaOffer {
GemmaDevice thisDevice(bool engineBuiltIn);
bool offered(const GemmaModelPin& pin, const GemmaDevice& device);
} // namespace GemmaOffer

namespace GemmaSystem {
// Memory the process can still take: MemAvailable, bounded by the cgroup's limit; nothing when unread.
std::optional<std::uint64_t> availableMemoryBytes();
// Installed memory, bounded by the cgroup's limit.
std::uint64_t physicalMemoryBytes();
// Free space for an unprivileged user on the volume of the nearest existing ancestor; 0 when unknown.
std::uint64_t freeDiskBytes(const std::filesystem::path& path);
// Processors online.
std::int64_t activeProcessorCount();
// The power-saving profile is on (the firmware's platform profile is "low-power").
bool lowPowerMode();
} // namespace GemmaSystem

} // namespace lumivane
