#include "core/NetworkLog/KeepDevice.h"

#include "core/Localization/Localization.h"

namespace lumivane {

std::string_view rawValue(KeepDevice device) { return device == KeepDevice::mac ? "mac" : "iPhone"; }

template <>
std::optional<KeepDevice> fromRaw<KeepDevice>(std::string_view raw) {
    if (raw == "mac") return KeepDevice::mac;
    if (raw == "iPhone") return KeepDevice::iPhone;
    return std::nullopt;
}

std::string phrase(KeepDevice device) { return device == KeepDevice::mac ? L("this computer") : L("this phone"); }

} // namespace lumivane
