#pragma once

#include <cstdint>
#include <string>

namespace lumivane {

// One numbered transcript sentence: the unit that written notes cite. `startMilliseconds` is the start
// of the transcript segment the sentence was cut from; ids are unique within one list, which is in
// time order.
struct NumberedSentence {
    std::int64_t id = 0;
    std::int64_t startMilliseconds = 0;
    std::string speaker;
    std::string text;

    bool operator==(const NumberedSentence&) const = default;
};

} // namespace lumivane
