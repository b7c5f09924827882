#pragma once

#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

namespace lumivane {

// Which long options the installed whisper tool supports, learnt once per tool file from its "--help".
namespace WhisperCLICapabilities {

// The option names with their two hyphens; empty when the help text is unavailable. Cached per
// resolved path, size and modification time; failures are not remembered.
std::set<std::string> of(const std::filesystem::path& executable, double timeoutSeconds, std::stop_token stop = {});

std::set<std::string> parse(std::string_view helpText);

std::string cacheKey(const std::filesystem::path& executable);

} // namespace WhisperCLICapabilities
} // namespace lumivane
