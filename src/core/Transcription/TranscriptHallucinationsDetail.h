#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::TranscriptHallucinations::detail {

// The engine's prompt as the echo test sees it: all its words, and its comma-separated terms.
struct PromptEcho {
    std::vector<std::string> words;
    std::vector<std::vector<std::string>> terms;
};

std::optional<PromptEcho> promptEcho(std::string_view prompt);
bool isEcho(const std::vector<std::string>& lineWords, const PromptEcho& echo);
std::optional<std::string> cleanedLine(std::string_view text, const PromptEcho* echo);

} // namespace lumivane::TranscriptHallucinations::detail
