#include "platform/trash/FakeTrash.h"

#include "core/base/AtomicFile.h"

#include <cerrno>
#include <cstdio>

namespace lumivane {

FakeTrash::FakeTrash(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

std::optional<std::filesystem::path> FakeTrash::trashItem(const std::filesystem::path& item) {
    ++calls;
    if (failingCalls.count(calls)) throw FileError("The Trash refused " + item.string(), EIO);
    const auto target = folder_ / (std::to_string(calls) + "-" + item.filename().string());
    if (std::rename(item.c_str(), target.c_str()) != 0) throw FileError("Could not trash " + item.string(), errno);
    trashedItems.push_back(item);
    if (silentCalls.count(calls)) return std::nullopt;
    return target;
}

void FakeTrash::restoreItem(const std::filesystem::path& trashed, const std::filesystem::path& original) {
    if (failingRestores.count(trashed)) throw FileError("Could not restore " + trashed.string(), EIO);
    if (std::rename(trashed.c_str(), original.c_str()) != 0) throw FileError("Could not restore " + trashed.string(), errno);
}

} // namespace lumivane
