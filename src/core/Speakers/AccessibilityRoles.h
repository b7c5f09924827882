#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Snapshots speak the role vocabulary of the speaker adapters ("AXGroup", "AXStaticText", ...). The Linux
// window reader gets AT-SPI role names ("panel", "label", "push button", ...) and maps them here, so
// that tiles, captions and private fields are recognised the same way on both systems.
struct AccessibilityRoles {
    AccessibilityRoles() = delete;

    struct Mapped {
        std::optional<std::string> role;
        std::optional<std::string> subrole;
        bool operator==(const Mapped&) const = default;
    };

    // An AT-SPI role name (as atspi_accessible_get_role_name gives it) in the adapters' vocabulary. A role
    // without a counterpart keeps its AT-SPI name, which no adapter treats as a tile, caption or control.
    static Mapped fromAtspi(std::string_view atspiRoleName);
};

} // namespace lumivane
