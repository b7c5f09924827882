#pragma once

#include <filesystem>
#include <string>

namespace lumivane {

// A new owner-only (0700) folder for meeting content on its way elsewhere:
// "$XDG_RUNTIME_DIR/lumivane/<prefix><UUID>", or under "$XDG_CACHE_HOME/lumivane/tmp" when there is no
// runtime folder; never the shared /tmp. The caller removes it. Throws FileError.
std::filesystem::path makePrivateTemporaryFolder(const std::string& prefix);

} // namespace lumivane
