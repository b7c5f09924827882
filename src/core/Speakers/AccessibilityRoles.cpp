#include "core/Speakers/AccessibilityRoles.h"

#include <map>

namespace lumivane {

AccessibilityRoles::Mapped AccessibilityRoles::fromAtspi(std::string_view atspiRoleName) {
    static const std::map<std::string, std::string, std::less<>> roles{
        {"push button", "AXButton"},
        {"button", "AXButton"},
        {"toggle button", "AXCheckBox"},
        {"check box", "AXCheckBox"},
        {"radio button", "AXRadioButton"},
        {"menu item", "AXMenuItem"},
        {"check menu item", "AXMenuItem"},
        {"radio menu item", "AXMenuItem"},
        {"push button menu", "AXMenuButton"},
        {"combo box", "AXComboBox"},
        {"label", "AXStaticText"},
        {"static", "AXStaticText"},
        {"caption", "AXStaticText"},
        {"entry", "AXTextField"},
        {"text", "AXTextArea"},
        {"editbar", "AXTextField"},
        {"panel", "AXGroup"},
        {"section", "AXGroup"},
        {"filler", "AXGroup"},
        {"grouping", "AXGroup"},
        {"form", "AXGroup"},
        {"landmark", "AXGroup"},
        {"list item", "AXGroup"},
        {"paragraph", "AXGroup"},
        {"article", "AXGroup"},
        {"image", "AXImage"},
        {"icon", "AXImage"},
        {"table cell", "AXCell"},
        {"unknown", "AXUnknown"},
        {"drawing area", "AXLayoutArea"},
        {"canvas", "AXLayoutArea"},
        {"list", "AXList"},
        {"heading", "AXHeading"},
        {"scroll pane", "AXScrollArea"},
        {"document web", "AXWebArea"},
        {"document frame", "AXWebArea"},
        {"frame", "AXWindow"},
        {"window", "AXWindow"},
        {"dialog", "AXWindow"},
    };
    if (atspiRoleName == "password text")
        return {"AXTextField", "AXSecureTextField"};
    if (const auto found = roles.find(atspiRoleName); found != roles.end())
        return {found->second, std::nullopt};
    if (atspiRoleName.empty())
        return {};
    return {std::string(atspiRoleName), std::nullopt};
}

} // namespace lumivane
