#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace lumivane {

// Keeps the members of meeting.json that this build does not know through a rewrite by this build.
struct MeetingJSONPreservation {
    // `encoded` with the members of `existing` whose names are neither known nor encoded carried over
    // byte for byte, all in the library layout. Returns `encoded` unchanged whenever `existing` is
    // absent, not a JSON object, of another meeting (or without a readable id), has no unknown member,
    // or the merge does not check out. Never throws.
    static std::string preservingUnknownKeys(const std::string& encoded, const std::optional<std::string>& existing,
                                             const std::set<std::string>& knownKeys);

    // `existing` with exactly the members named in `keys` taken from `encoded` (added, replaced or
    // removed). Throws FileError when either text is not an object or the ids differ or `keys` holds
    // "id"; throws JSONDecodingError when either text is not JSON.
    static std::string changingOnly(const std::set<std::string>& keys, const std::string& encoded, const std::string& existing);
};

} // namespace lumivane
