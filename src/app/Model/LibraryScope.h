#pragma once

#include "core/base/Uuid.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace lumivane {

// Which meetings a library list shows: all, those in no known folder, or one folder's.
class LibraryScope {
public:
    enum class Case { all, unfiled, folder };

    static LibraryScope all() { return LibraryScope(Case::all, std::nullopt); }
    static LibraryScope unfiled() { return LibraryScope(Case::unfiled, std::nullopt); }
    static LibraryScope folder(Uuid id) { return LibraryScope(Case::folder, id); }

    Case kind() const { return case_; }
    const std::optional<Uuid>& folderID() const { return folderID_; }

    bool operator==(const LibraryScope&) const = default;

private:
    LibraryScope(Case c, std::optional<Uuid> id) : case_(c), folderID_(id) {}
    Case case_;
    std::optional<Uuid> folderID_;
};

} // namespace lumivane

template <> struct std::hash<lumivane::LibraryScope> {
    std::size_t operator()(const lumivane::LibraryScope& scope) const noexcept {
        std::size_t seed = static_cast<std::size_t>(scope.kind());
        if (scope.folderID())
            seed = seed * 1000003u ^ std::hash<lumivane::Uuid>{}(*scope.folderID());
        return seed;
    }
};
