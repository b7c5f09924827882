#pragma once

#include <string>
#include <string_view>

namespace lumivane {

// A note as a fragment of simple HTML tags, for apps that take a note body as HTML.
namespace NotesHTMLBuilder {

std::string html(std::string_view title, std::string_view markdown);
// Escaped text with bold, code and emphasis pairs turned into tags; unpaired marks stay.
std::string inline_(std::string_view text);
std::string escaped(std::string_view text);

} // namespace NotesHTMLBuilder
} // namespace lumivane
