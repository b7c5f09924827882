#pragma once

#include "core/NetworkLog/NetworkLogSheetModel.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

namespace lumivane {

// The entries shown in the network-log sheet as a five-column table; rows are made only when a view
// asks for them, so a log of thousands of entries opens at once.
class NetworkLogTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // The short note under the address ("Not sent", …), empty when there is none.
    static constexpr int noteRole = Qt::UserRole + 1;

    explicit NetworkLogTableModel(QObject* parent = nullptr);

    void setEntries(std::vector<NetworkEntry> entries);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<NetworkEntry> entries_;
};

} // namespace lumivane
