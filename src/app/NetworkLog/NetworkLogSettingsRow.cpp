#include "app/NetworkLog/NetworkLogSettingsRow.h"

#include "app/NetworkLog/NetworkLogSheet.h"
#include "app/NetworkLog/NetworkLogStyle.h"
#include "app/support/QtMainExecutor.h"
#include "core/NetworkLog/NetworkLogSheetModel.h"
#include "core/concurrency/SerialExecutor.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace lumivane {

NetworkLogSettingsRow::NetworkLogSettingsRow(std::shared_ptr<NetworkLogModel> log, QWidget* parent)
    : QWidget(parent), log_(std::move(log)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);

    auto* icon = new QLabel(this);
    icon->setPixmap(
        QIcon::fromTheme("network-wired", style()->standardIcon(QStyle::SP_DriveNetIcon)).pixmap(20, 20));
    icon->setFixedSize(28, 28);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new QLabel(QString::fromStdString(NetworkLogCopy::title()), this);
    title->setFont(NetworkLogStyle::bodyEmphasis(font()));
    texts->addWidget(title);
    auto* detailLine = new QHBoxLayout();
    detailLine->setSpacing(4);
    detail_ = new QLabel(this);
    detail_->setObjectName("networkLog.rowDetail");
    detail_->setWordWrap(false);
    detail_->setFont(NetworkLogStyle::label(font()));
    QPalette palette = detail_->palette();
    palette.setColor(QPalette::WindowText, NetworkLogStyle::secondaryInk(palette));
    detail_->setPalette(palette);
    detailLine->addWidget(detail_);
    more_ = new QToolButton(this);
    more_->setObjectName("networkLog.more");
    more_->setIcon(QIcon::fromTheme("help-about", style()->standardIcon(QStyle::SP_MessageBoxInformation)));
    more_->setIconSize(QSize(14, 14));
    more_->setAutoRaise(true);
    more_->setToolTip(QString::fromStdString(NetworkLogCopy::more()));
    more_->setAccessibleDescription(QString::fromStdString(NetworkLogCopy::more()));
    connect(more_, &QToolButton::clicked, this, [this] {
        QToolTip::showText(more_->mapToGlobal(QPoint(0, more_->height())), more_->toolTip(), more_);
    });
    detailLine->addWidget(more_, 0, Qt::AlignTop);
    detailLine->addStretch(1);
    texts->addLayout(detailLine);
    row->addLayout(texts, 1);

    auto* show = new QPushButton(QString::fromStdString(NetworkLogSettingsRowCopy::showTitle()), this);
    show->setObjectName("networkLog.show");
    show->setAccessibleName(QString::fromStdString(NetworkLogSettingsRowCopy::showAccessibilityLabel()));
    show->setAutoDefault(false);
    connect(show, &QPushButton::clicked, this, [this] { showSheet(); });
    row->addWidget(show, 0, Qt::AlignVCenter);

    previousOnChange_ = log_->onChange;
    log_->onChange = [previous = previousOnChange_, self = QPointer<NetworkLogSettingsRow>(this)] {
        if (previous)
            previous();
        if (self)
            self->updateDetail();
    };
    updateDetail();
}

NetworkLogSettingsRow::~NetworkLogSettingsRow() {
    delete sheet_; // restores the model's observer before this row's own is taken away
    log_->onChange = previousOnChange_;
}

void NetworkLogSettingsRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    log_->refresh();
}

void NetworkLogSettingsRow::updateDetail() {
    detail_->setText(QString::fromStdString(log_->rowDetail()));
}

void NetworkLogSettingsRow::showSheet() {
    if (sheet_) {
        sheet_->raise();
        return;
    }
    sheet_ = new NetworkLogSheet(log_, window());
    sheet_->setWindowModality(Qt::WindowModal);
    connect(sheet_, &QDialog::finished, this, [this] {
        if (sheet_)
            sheet_->deleteLater();
        sheet_ = nullptr;
        // The totals may have changed while the sheet was open.
        log_->refresh();
    });
    sheet_->open();
}

NetworkLogYourDataRow::NetworkLogYourDataRow(std::optional<std::filesystem::path> libraryRoot,
                                             QWidget* parent)
    : NetworkLogYourDataRow(NetworkRecorder::shared(), std::move(libraryRoot),
                            std::make_shared<SerialExecutor>("network-log-size"), QtMainExecutor::shared(),
                            parent) {}

NetworkLogYourDataRow::NetworkLogYourDataRow(std::shared_ptr<NetworkRecorder> recorder,
                                             std::optional<std::filesystem::path> libraryRoot,
                                             std::shared_ptr<Executor> background, MainExecutor& main,
                                             QWidget* parent)
    : QWidget(parent), log_(NetworkLogModel::make(std::move(recorder), std::move(libraryRoot), std::nullopt,
                                                  std::move(background), main)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    row_ = new NetworkLogSettingsRow(log_, this);
    layout->addWidget(row_);
}

} // namespace lumivane
