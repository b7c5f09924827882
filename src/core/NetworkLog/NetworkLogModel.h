#pragma once

#include "core/NetworkLog/NetworkRecorder.h"
#include "core/concurrency/Executor.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// Every text of the network-log viewer and its settings row.
struct NetworkLogCopy {
    static const std::string& title();
    static const std::string& lede();
    static const std::string& more();
    static const std::string& emptyTitle();
    static const std::string& emptyDetail();
    static const std::string& emptyFiltered();
    static const std::string& rowDetailEmpty();
    static const std::string& exportTitle();
    static const std::string& exportHelp();
    static const std::string& exportName();
    static const std::string& sizeNote();

    static std::string counter(std::optional<std::int64_t> recorded, const NetworkTotals& totals);
    static std::string uploaded(const NetworkTotals& totals);
    static std::string totalsLine(const NetworkTotals& totals);
    // The short note under an address in the list, or none.
    static std::optional<std::string> note(const NetworkEntry& entry);
};

// The model behind the network-log viewer: the recorder's entries newest first, the feature chosen,
// and the size of the library on disk. Used on the main thread; the size is measured on `background`
// and handed back through `main`.
class NetworkLogModel : public std::enable_shared_from_this<NetworkLogModel> {
public:
    static std::shared_ptr<NetworkLogModel> make(std::shared_ptr<NetworkRecorder> recorder,
                                                 std::optional<std::filesystem::path> libraryRoot,
                                                 std::optional<std::int64_t> recordedBytes,
                                                 std::shared_ptr<Executor> background, MainExecutor& main);

    const std::vector<NetworkEntry>& entries() const { return entries_; }
    const std::optional<NetworkFeature>& filter() const { return filter_; }
    void setFilter(std::optional<NetworkFeature> feature);
    const std::optional<std::int64_t>& recordedBytes() const { return recordedBytes_; }

    // Reloads the entries and starts a new measurement of the library folder.
    void refresh();
    std::vector<NetworkEntry> visible() const;
    std::string rowDetail() const;
    // Writes the entries shown, oldest first, as CSV to `file` (atomically). False when the write failed.
    bool exportCSV(const std::filesystem::path& file) const;

    // Told after every change of a shown value, on the main thread.
    std::function<void()> onChange;

private:
    NetworkLogModel(std::shared_ptr<NetworkRecorder> recorder, std::optional<std::filesystem::path> libraryRoot,
                    std::optional<std::int64_t> recordedBytes, std::shared_ptr<Executor> background,
                    MainExecutor& main);
    void load();
    void changed() const;

    std::shared_ptr<NetworkRecorder> recorder_;
    std::optional<std::filesystem::path> libraryRoot_;
    std::shared_ptr<Executor> background_;
    MainExecutor& main_;
    std::vector<NetworkEntry> entries_;
    std::optional<NetworkFeature> filter_;
    std::optional<std::int64_t> recordedBytes_;
};

} // namespace lumivane
