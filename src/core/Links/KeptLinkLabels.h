#pragma once

#include "core/KeepOnDevice/KeptMeetingLookup.h"
#include "core/base/Uuid.h"

#include <functional>
#include <string>
#include <string_view>

namespace lumivane {

// Keeps the titles of meetings kept on this computer out of text that leaves it: the label of every
// link to such a meeting becomes one neutral label, while every destination stays exactly as
// written so the receiver can still resolve the link.
namespace KeptLinkLabels {

using IsKept = std::function<bool(const Uuid&)>;

// "A meeting", in the current language, looked up once.
const std::string& redactedLabel();

// A meeting counts as kept when the lookup says so or cannot answer.
std::string redact(std::string_view text, const KeptMeetingLookup& library);

// Text without any link to hide comes back unchanged. Links inside fenced code are hidden too; a
// hidden link loses its title.
std::string redact(std::string_view text, const IsKept& isKept);

// Links to kept meetings are hidden, and so is any destination of the application's own scheme that
// does not read as a link: it may name a kept meeting.
bool mustHideLabel(std::string_view destination, const IsKept& isKept);

// `text` with the neutral labels put back from the links of `source` with the same destination
// (the first one when several share it).
std::string restoreLabels(std::string_view text, std::string_view source);

} // namespace KeptLinkLabels
} // namespace lumivane
