#pragma once

#include "core/Ask/AskThread.h"

#include <string>
#include <vector>

namespace lumivane {

// The quick follow-up prompts offered under the newest finished answer.
struct AskFollowUp {
    static const std::vector<std::string>& prompts();
    static std::vector<std::string> prompts(const Uuid& under, const AskThread& thread);
};

// Whether the home page's Ask field continues the last conversation.
struct AskHomeContinuation {
    static constexpr double window = 1800;
    static const std::string& placeholder();
    static const AskThread* continuedThread(const AskThreadLibrary& library, Instant now);
    static std::string placeholder(const AskThreadLibrary& library, Instant now, const std::string& otherwise);
    static bool startsNewThread(const AskThreadLibrary& library, Instant now);
};

// The relative age of a thread in the history.
struct AskThreadAge {
    static std::string label(Instant date, Instant now);
};

// The part of a streaming answer that is safe to show as Markdown.
struct AskStreamingText {
    static std::string displayable(const std::string& text);
};

} // namespace lumivane
