#pragma once

#include "app/Model/LibraryScope.h"

#include <optional>

namespace lumivane {

// The page the main pane shows when no meeting is open. Pages that carry a scope are equal when
// their scopes are.
struct ContentPage {
    enum class Kind { home, library, search, ask, people, words, dozu, settings };

    Kind kind = Kind::home;
    std::optional<LibraryScope> scope;

    static ContentPage home() { return {}; }
    static ContentPage library(LibraryScope scope) { return {Kind::library, scope}; }
    static ContentPage of(Kind kind) { return {kind, std::nullopt}; }

    bool operator==(const ContentPage&) const = default;
};

// Where the open note was reached from, for its back button.
struct NoteOrigin {
    ContentPage page;
    bool operator==(const NoteOrigin&) const = default;
};

} // namespace lumivane
