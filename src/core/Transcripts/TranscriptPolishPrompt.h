#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The prompt and reply format shared by every transcript polisher.
struct TranscriptPolishPrompt {
    static constexpr int onDeviceCharacterLimit = 2400;
    static constexpr int cloudCharacterLimit = 12000;
    static const std::string& rules();

    static std::string prompt(const std::vector<std::string>& paragraphs);
    // The paragraphs of a reply, or nothing unless exactly `count` non-empty ones came back in order.
    static std::optional<std::vector<std::string>> parse(const std::string& reply, std::size_t count);
};

} // namespace lumivane
