#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The device a keep-on-device text is worded for.
enum class KeepDevice { mac, iPhone };

namespace keep_device {
std::string_view rawValue(KeepDevice device);
std::optional<KeepDevice> fromRaw(std::string_view raw);
// "this computer" or "this phone", looked up.
std::string phrase(KeepDevice device);
// The name of the symbol that stands for the device.
std::string_view symbol(KeepDevice device);
bool usesTitleCase(KeepDevice device);
} // namespace keep_device

} // namespace lumivane
