#pragma once

#include <array>
#include <string>

namespace lumivane {

// A note prompt split where a warm model can keep its primed prefix: the head holds what only grows
// while the meeting runs (instructions, template, numbered turns), the tail everything else.
struct StablePrompt {
    std::string head;
    std::string tail;

    std::string whole() const { return head + tail; }
    std::array<std::string, 2> pieces() const { return {head, tail}; }

    bool operator==(const StablePrompt&) const = default;
};

} // namespace lumivane
