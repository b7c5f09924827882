#pragma once

#include "core/Gemma/GemmaController.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumivane {

// The words of the local model's settings section.
namespace GemmaSettingsWords {

// Decimal gigabytes with one decimal, halves up, with the decimal separator of `language`.
std::string number(std::uint64_t bytes, const std::string& language);
std::string number(std::uint64_t bytes);
// number + " GB"
std::string size(std::uint64_t bytes);
// The status line of a phase; `total` is the model's size.
std::string line(const GemmaController::Phase& phase, std::uint64_t total);
// The language byte counts are written in.
std::string defaultLanguage();

// What the section shows for a phase: its buttons from left to right, whether the status line is
// an error notice, and whether the progress bar shows.
struct Layout {
    enum class Button { download, resume, cancel, remove };
    std::vector<Button> buttons;
    bool errorNotice = false;
    bool progress = false;
    bool operator==(const Layout&) const = default;
};
Layout layout(const GemmaController::Phase& phase);
// "Download", "Resume", "Cancel", "Delete"
std::string title(Layout::Button button);

} // namespace GemmaSettingsWords

} // namespace lumivane
