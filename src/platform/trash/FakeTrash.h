#pragma once

#include "platform/trash/Trash.h"

#include <filesystem>
#include <set>
#include <vector>

namespace lumivane {

// A Trash for tests: a plain folder, with scripted failures.
class FakeTrash : public Trash {
public:
    explicit FakeTrash(std::filesystem::path folder);

    std::optional<std::filesystem::path> trashItem(const std::filesystem::path& item) override;
    void restoreItem(const std::filesystem::path& trashed, const std::filesystem::path& original) override;

    // 1-based numbers of trashItem calls that fail (EIO) or that move without reporting a location.
    std::set<int> failingCalls;
    std::set<int> silentCalls;
    // restoreItem calls fail (EIO) for these trashed paths.
    std::set<std::filesystem::path> failingRestores;

    std::vector<std::filesystem::path> trashedItems; // originals, in call order
    int calls = 0;

private:
    std::filesystem::path folder_;
};

} // namespace lumivane
