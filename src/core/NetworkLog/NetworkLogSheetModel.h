#pragma once

#include "core/NetworkLog/NetworkLogModel.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One column of the network-log table: its title, its width in points (0: all width left) and
// whether its cells align to the trailing edge.
struct NetworkLogColumn {
    std::string title;
    int width = 0;
    bool trailing = false;
    bool operator==(const NetworkLogColumn&) const = default;
};

// One table row, every cell as the sheet shows it.
struct NetworkLogRow {
    Uuid id;
    std::string when;
    std::string feature;
    std::string address;
    std::optional<std::string> note;
    std::string sent;
    std::string received;
    bool operator==(const NetworkLogRow&) const = default;
};

struct NetworkLogFilterChoice {
    std::optional<NetworkFeature> feature;
    std::string label;
    bool operator==(const NetworkLogFilterChoice&) const = default;
};

// What the network-log sheet shows of its model, worked out without any widget: the counter, the
// filter row and its totals, the rows newest first or the empty state, and whether Export can run.
class NetworkLogSheetModel {
public:
    explicit NetworkLogSheetModel(std::shared_ptr<NetworkLogModel> log);

    NetworkLogModel& log() const { return *log_; }

    static const std::vector<NetworkLogColumn>& columns();
    // The empty choice (all features) first, then every feature in declared order.
    static std::vector<NetworkLogFilterChoice> filterChoices();
    static NetworkLogRow row(const NetworkEntry& entry);
    // Abbreviated month, day, hour and minutes, ordered as the locale has them ("Mar 4, 10:05").
    // An empty locale name means the user's current one.
    static std::string dateText(Instant date, std::string_view localeName = {});
    // A byte count as NetworkBytes writes it, or "unknown" when the size is not known.
    static std::string bytesText(const std::optional<std::int64_t>& bytes);

    static const std::string& allFeatures();
    static const std::string& doneTitle();
    static const std::string& exportAccessibilityLabel();

    std::string counter() const;
    // The filter row shows while the log holds any entry, whatever the chosen feature.
    bool showsFilterRow() const;
    std::string totals() const;
    std::vector<NetworkLogRow> rows() const;
    bool showsTable() const;
    std::string emptyTitle() const;
    std::optional<std::string> emptyDetail() const;
    bool canExport() const;

private:
    std::shared_ptr<NetworkLogModel> log_;
};

// The settings row of the network log: its texts, with the detail taken from the model.
struct NetworkLogSettingsRowCopy {
    static const std::string& showTitle();
    static const std::string& showAccessibilityLabel();
};

} // namespace lumivane
