#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace lumivane {

// A meeting note a cloud model wrote as a stream, as the citation parser kept it.
struct StreamedNote {
    std::string markdown;
    // The sentences the kept lines cite.
    std::set<std::int64_t> citedIDs;
    // Lines left out because their citation matched no sentence.
    std::int64_t droppedUnresolved = 0;
    // Characters of model text received, as a reader counts them.
    std::int64_t receivedCharacters = 0;

    bool operator==(const StreamedNote&) const = default;
};

} // namespace lumivane
