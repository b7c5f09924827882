#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// One entry of a menu as the menu functions decide it: what it says, its key, whether it can be chosen
// and whether it shows a checkmark. `perform` is what choosing it does.
struct MenuEntry {
    enum class Kind { action, separator, submenu };

    Kind kind = Kind::action;
    // Stable within its menu, for rebuilding and for tests.
    std::string id;
    std::string title;
    // Qt's portable key text ("Ctrl+Alt+N"); empty for none.
    std::string shortcut;
    bool enabled = true;
    // Set for entries that show a checkmark or its absence.
    std::optional<bool> checked;
    std::string toolTip;
    bool destructive = false;
    std::vector<MenuEntry> children;
    std::function<void()> perform;

    static MenuEntry separator(std::string id = "separator") {
        MenuEntry entry;
        entry.kind = Kind::separator;
        entry.id = std::move(id);
        return entry;
    }
};

// A top-level menu of the menu bar.
struct Menu {
    std::string id;
    std::string title;
    std::vector<MenuEntry> entries;
};

} // namespace lumivane
