#include "app/Model/ModelNeighbours.h"

#include <system_error>

namespace lumivane {

PlatformCapabilities PlatformCapabilities::current(const std::filesystem::path& pocketSphinxModels) {
    PlatformCapabilities capabilities;
    // No system language model ships with a Linux desktop; a local one is the user's own choice.
    capabilities.onDeviceModelAvailable = false;
    std::error_code error;
    capabilities.systemTranscriberAvailable =
        std::filesystem::is_directory(pocketSphinxModels / "en-us", error) && !error;
    return capabilities;
}

} // namespace lumivane
