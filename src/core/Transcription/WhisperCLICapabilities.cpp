#include "core/Transcription/WhisperCLICapabilities.h"

#include "core/Transcription/ProcessRunner.h"
#include "core/Transcription/WhisperCLIError.h"

#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace lumivane::WhisperCLICapabilities {
namespace {

std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::set<std::string>>& cache() {
    static std::map<std::string, std::set<std::string>> entries;
    return entries;
}

std::optional<std::string> help(const std::filesystem::path& executable, double timeoutSeconds, std::stop_token stop) {
    BoundedDiagnosticCollector collector(65536);
    ChildProcessLaunch launch{executable, {"--help"}, collector.writeDescriptor(), collector.writeDescriptor()};
    const double timeout = std::isnan(timeoutSeconds) ? 0.05 : std::max(timeoutSeconds, 0.05);
    try {
        ProcessRunner::run(launch, timeout, stop);
    } catch (...) {
        // The runner has already stopped the child; the probe simply found nothing.
        collector.finish();
        return std::nullopt;
    }
    collector.finish();
    return collector.text();
}

} // namespace

std::string cacheKey(const std::filesystem::path& executable) {
    std::error_code error;
    auto resolved = std::filesystem::canonical(executable, error);
    if (error) resolved = executable.lexically_normal();
    struct stat info{};
    std::string size = "-1";
    std::string modified = "-1.0";
    if (::stat(resolved.c_str(), &info) == 0) {
        size = std::to_string(static_cast<long long>(info.st_size));
        modified = shortestDecimal(static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
    }
    return resolved.string() + "|" + size + "|" + modified;
}

std::set<std::string> parse(std::string_view helpText) {
    // ASCII option names; the byte-wise engine serves, and lookbehind is spelled out by hand.
    std::set<std::string> options;
    const auto isNameStartBlocker = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    };
    for (std::size_t i = 0; i + 2 < helpText.size(); ++i) {
        if (helpText[i] != '-' || helpText[i + 1] != '-') continue;
        if (i > 0 && isNameStartBlocker(helpText[i - 1])) continue;
        if (!(helpText[i + 2] >= 'a' && helpText[i + 2] <= 'z')) continue;
        std::size_t end = i + 3;
        while (end < helpText.size() && ((helpText[end] >= 'a' && helpText[end] <= 'z') ||
                                          (helpText[end] >= '0' && helpText[end] <= '9') || helpText[end] == '-'))
            ++end;
        options.insert(std::string(helpText.substr(i, end - i)));
        i = end - 1;
    }
    return options;
}

std::set<std::string> of(const std::filesystem::path& executable, double timeoutSeconds, std::stop_token stop) {
    const auto key = cacheKey(executable);
    {
        std::lock_guard lock(cacheLock());
        if (const auto found = cache().find(key); found != cache().end()) return found->second;
    }
    const auto text = help(executable, timeoutSeconds, stop);
    if (!text) return {};
    auto options = parse(*text);
    if (!options.empty()) {
        std::lock_guard lock(cacheLock());
        cache()[key] = options;
    }
    return options;
}

} // namespace lumivane::WhisperCLICapabilities
