#include "app/NetworkLog/NetworkLogTableModel.h"

namespace lumivane {

NetworkLogTableModel::NetworkLogTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void NetworkLogTableModel::setEntries(std::vector<NetworkEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

int NetworkLogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int NetworkLogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(NetworkLogSheetModel::columns().size());
}

QVariant NetworkLogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto& column = NetworkLogSheetModel::columns().at(static_cast<std::size_t>(index.column()));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignTop | (column.trailing ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole && role != noteRole && role != Qt::ToolTipRole)
        return {};
    const auto row = NetworkLogSheetModel::row(entries_[static_cast<std::size_t>(index.row())]);
    if (role == noteRole)
        return index.column() == 2 && row.note ? QString::fromStdString(*row.note) : QString();
    switch (index.column()) {
    case 0:
        return QString::fromStdString(row.when);
    case 1:
        return QString::fromStdString(row.feature);
    case 2:
        return QString::fromStdString(row.address);
    case 3:
        return role == Qt::DisplayRole ? QString::fromStdString(row.sent) : QVariant();
    case 4:
        return role == Qt::DisplayRole ? QString::fromStdString(row.received) : QVariant();
    default:
        return {};
    }
}

QVariant NetworkLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const auto& column = NetworkLogSheetModel::columns().at(static_cast<std::size_t>(section));
    if (role == Qt::DisplayRole)
        return QString::fromStdString(column.title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (column.trailing ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

} // namespace lumivane
