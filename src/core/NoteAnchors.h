#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Timestamp anchors in written notes: a time such as 12:34 or 1:02:03, bare, in parentheses, in
// square brackets or between backticks. Clock times ("3:30 pm") are not anchors.
namespace lumivane::NoteAnchors {

// Seconds of one anchor without backticks: M:SS (minutes unbounded, at most two digits) or H:MM:SS.
std::optional<double> timestampSeconds(std::string_view anchor);
// The seconds of every anchor, in text order.
std::vector<double> anchors(std::string_view text);
// The text with its anchors, and the brackets around them, removed.
std::string strippingAnchors(std::string_view text);
// strippingAnchors, then white space and line breaks trimmed at both ends.
std::string displayText(std::string_view text);

} // namespace lumivane::NoteAnchors
