#pragma once

#include "app/NetworkLog/NetworkLogSheet.h"
#include "core/NetworkLog/NetworkLogModel.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QToolButton;

namespace lumivane {

// The Settings row of the network log: one line of totals, a longer explanation behind an
// information button, and "Show…", which opens the network-log sheet on the same model.
class NetworkLogSettingsRow final : public QWidget {
    Q_OBJECT
public:
    explicit NetworkLogSettingsRow(std::shared_ptr<NetworkLogModel> log, QWidget* parent = nullptr);
    ~NetworkLogSettingsRow() override;

    bool isShowing() const { return sheet_ != nullptr; }
    // The sheet while it is open (for the views that place or test it).
    NetworkLogSheet* sheet() const { return sheet_; }
    void showSheet();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateDetail();

    std::shared_ptr<NetworkLogModel> log_;
    std::function<void()> previousOnChange_;
    QLabel* detail_ = nullptr;
    QToolButton* more_ = nullptr;
    QPointer<NetworkLogSheet> sheet_;
};

// The network-log row of the Settings window's General tab. It owns the model, made on its first
// use from the process's recorder and the open library's folder, and shares it with the sheet.
class NetworkLogYourDataRow final : public QWidget {
    Q_OBJECT
public:
    explicit NetworkLogYourDataRow(std::optional<std::filesystem::path> libraryRoot,
                                   QWidget* parent = nullptr);
    // A row over another recorder and executors, for tests and previews.
    NetworkLogYourDataRow(std::shared_ptr<NetworkRecorder> recorder,
                          std::optional<std::filesystem::path> libraryRoot,
                          std::shared_ptr<Executor> background, MainExecutor& main,
                          QWidget* parent = nullptr);

    const std::shared_ptr<NetworkLogModel>& log() const { return log_; }
    NetworkLogSettingsRow* row() const { return row_; }

private:
    std::shared_ptr<NetworkLogModel> log_;
    NetworkLogSettingsRow* row_ = nullptr;
};

} // namespace lumivane
