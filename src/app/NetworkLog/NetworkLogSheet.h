#pragma once

#include "core/NetworkLog/NetworkLogSheetModel.h"

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace lumivane {

class NetworkLogTableModel;

// The sheet in which the person reads the network log: what was recorded and sent, a feature filter
// with its totals, the requests newest first, and Export and Done. Shows the model of the settings
// row that opened it; the chosen feature lives in that model.
class NetworkLogSheet final : public QDialog {
    Q_OBJECT
public:
    using ExportFileChooser = std::function<std::optional<std::filesystem::path>(QWidget* parent)>;

    explicit NetworkLogSheet(std::shared_ptr<NetworkLogModel> log, QWidget* parent = nullptr);
    ~NetworkLogSheet() override;

    // Asks where to save the CSV file; the platform's save dialog unless a test replaces it.
    void setExportFileChooser(ExportFileChooser chooser) { chooseExportFile_ = std::move(chooser); }
    // Redraws every part from the model.
    void reload();

    NetworkLogTableModel& tableModel() const { return *tableModel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void exportShown();

    NetworkLogSheetModel sheet_;
    std::shared_ptr<NetworkLogModel> log_;
    std::function<void()> previousOnChange_;
    ExportFileChooser chooseExportFile_;
    NetworkLogTableModel* tableModel_ = nullptr;
    QLabel* counter_ = nullptr;
    QWidget* filterRow_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLabel* totals_ = nullptr;
    QWidget* table_ = nullptr;
    QTableView* list_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyDetail_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace lumivane
