#pragma once

#include "core/base/RawValue.h"

#include <string>
#include <string_view>

namespace lumivane {

// The device a note was written on.
enum class KeepDevice { mac, iPhone };

std::string_view rawValue(KeepDevice device); // "mac", "iPhone"
template <>
std::optional<KeepDevice> fromRaw<KeepDevice>(std::string_view raw);
// "this computer" or "this phone", localised.
std::string phrase(KeepDevice device);

} // namespace lumivane
