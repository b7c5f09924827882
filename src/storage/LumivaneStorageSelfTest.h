#pragma once

#include "storage/StorageSelfTestReport.h"

#include <filesystem>

namespace lumivane {

// The storage module's self-check: in a fresh scratch folder inside `folder`, drives a throw-away index
// through writes, reads, full-text searches and a cascading delete, migrates hand-built version-1 and
// version-2 files, removes the scratch folder and reports. The first check that fails throws
// LumivaneStorageError::selfTestFailed with its label; errors of the calls it makes pass through.
class LumivaneStorageSelfTest {
public:
    static StorageSelfTestReport run(const std::filesystem::path& folder);
};

} // namespace lumivane
