#include "app/NetworkLog/NetworkLogSheet.h"

#include "app/NetworkLog/NetworkLogStyle.h"
#include "app/NetworkLog/NetworkLogTableModel.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace lumivane {

namespace {

// The address cell: the host on one line, cut in the middle when too long, with its note under it.
class AddressDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto host = index.data(Qt::DisplayRole).toString();
        const auto note = index.data(NetworkLogTableModel::noteRole).toString();
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        const QFontMetrics metrics(option.font);
        QRect line = option.rect.adjusted(4, 0, -4, 0);
        line.setHeight(metrics.height());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(host, Qt::ElideMiddle, line.width()));
        if (!note.isEmpty()) {
            const QFont caption = NetworkLogStyle::caption(option.font);
            painter->setFont(caption);
            painter->setPen(NetworkLogStyle::tertiaryInk(option.palette));
            QRect below = line.translated(0, metrics.height() + 1);
            below.setHeight(QFontMetrics(caption).height());
            painter->drawText(below, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(caption).elidedText(note, Qt::ElideRight, below.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics metrics(option.font);
        int height = metrics.height();
        if (!index.data(NetworkLogTableModel::noteRole).toString().isEmpty())
            height += 1 + QFontMetrics(NetworkLogStyle::caption(option.font)).height();
        return {metrics.horizontalAdvance(index.data().toString()), height};
    }
};

QLabel* wrappingLabel(QWidget* parent, const QFont& font, const QColor& colour) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

NetworkLogSheet::NetworkLogSheet(std::shared_ptr<NetworkLogModel> log, QWidget* parent)
    : QDialog(parent), sheet_(log), log_(std::move(log)) {
    setWindowTitle(QString::fromStdString(NetworkLogCopy::title()));
    setFixedWidth(640);
    setAutoFillBackground(true);
    QPalette paper = palette();
    paper.setColor(QPalette::Window, NetworkLogStyle::paper(paper));
    setPalette(paper);

    const QFont base = font();
    const QColor ink = NetworkLogStyle::ink(palette());
    const QColor secondary = NetworkLogStyle::secondaryInk(palette());
    const QColor tertiary = NetworkLogStyle::tertiaryInk(palette());

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(14);
    stack->setContentsMargins(24, 24, 24, 24);

    auto* heading = wrappingLabel(this, NetworkLogStyle::title(base), ink);
    heading->setText(QString::fromStdString(NetworkLogCopy::title()));
    stack->addWidget(heading);
    auto* lede = wrappingLabel(this, NetworkLogStyle::label(base), secondary);
    lede->setText(QString::fromStdString(NetworkLogCopy::lede()));
    stack->addWidget(lede);
    counter_ = wrappingLabel(this, NetworkLogStyle::bodyEmphasis(base), ink);
    counter_->setObjectName("networkLog.counter");
    stack->addWidget(counter_);

    filterRow_ = new QWidget(this);
    auto* filterLayout = new QHBoxLayout(filterRow_);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->setSpacing(10);
    picker_ = new QComboBox(filterRow_);
    picker_->setObjectName("networkLog.filter");
    picker_->setMinimumWidth(160);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const auto& choice : NetworkLogSheetModel::filterChoices())
        picker_->addItem(QString::fromStdString(choice.label),
                         choice.feature ? QVariant(static_cast<int>(*choice.feature)) : QVariant());
    filterLayout->addWidget(picker_, 0, Qt::AlignVCenter);
    filterLayout->addStretch(1);
    totals_ = wrappingLabel(filterRow_, NetworkLogStyle::label(base), secondary);
    totals_->setWordWrap(false);
    totals_->setObjectName("networkLog.totals");
    filterLayout->addWidget(totals_, 0, Qt::AlignVCenter);
    stack->addWidget(filterRow_);
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const auto value = picker_->itemData(index);
        log_->setFilter(value.isValid()
                            ? std::optional<NetworkFeature>(static_cast<NetworkFeature>(value.toInt()))
                            : std::nullopt);
    });

    table_ = new QWidget(this);
    auto* tableLayout = new QVBoxLayout(table_);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableModel_ = new NetworkLogTableModel(this);
    list_ = new QTableView(table_);
    list_->setObjectName("networkLog.list");
    list_->setModel(tableModel_);
    list_->setItemDelegateForColumn(2, new AddressDelegate(list_));
    list_->setFont(NetworkLogStyle::label(base));
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    list_->verticalHeader()->hide();
    // One height for every row (room for the address and its note), so rows are made only when seen.
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(QFontMetrics(list_->font()).height() + 5 +
                                                   QFontMetrics(NetworkLogStyle::caption(base)).height());
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMaximumHeight(360);
    auto* header = list_->horizontalHeader();
    header->setFont(NetworkLogStyle::overline(base));
    header->setHighlightSections(false);
    const auto& columns = NetworkLogSheetModel::columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const auto& column = columns[static_cast<std::size_t>(i)];
        if (column.width > 0) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            list_->setColumnWidth(i, column.width + 12);
        } else {
            header->setSectionResizeMode(i, QHeaderView::Stretch);
        }
    }
    tableLayout->addWidget(list_);
    stack->addWidget(table_);

    empty_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(0, 8, 0, 0);
    emptyTitle_ = wrappingLabel(empty_, NetworkLogStyle::bodyEmphasis(base), ink);
    emptyTitle_->setObjectName("networkLog.emptyTitle");
    emptyLayout->addWidget(emptyTitle_);
    emptyDetail_ = wrappingLabel(empty_, NetworkLogStyle::label(base), secondary);
    emptyDetail_->setObjectName("networkLog.emptyDetail");
    emptyLayout->addWidget(emptyDetail_);
    stack->addWidget(empty_);

    auto* sizeNote = wrappingLabel(this, NetworkLogStyle::caption(base), tertiary);
    sizeNote->setText(QString::fromStdString(NetworkLogCopy::sizeNote()));
    stack->addWidget(sizeNote);

    auto* footer = new QHBoxLayout();
    export_ = new QPushButton(QString::fromStdString(NetworkLogCopy::exportTitle()), this);
    export_->setObjectName("networkLog.export");
    export_->setToolTip(QString::fromStdString(NetworkLogCopy::exportHelp()));
    export_->setAccessibleName(QString::fromStdString(NetworkLogSheetModel::exportAccessibilityLabel()));
    export_->setAutoDefault(false);
    connect(export_, &QPushButton::clicked, this, [this] { exportShown(); });
    footer->addWidget(export_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    auto* done = new QPushButton(QString::fromStdString(NetworkLogSheetModel::doneTitle()), this);
    done->setObjectName("networkLog.done");
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(done, 0, Qt::AlignVCenter);
    stack->addLayout(footer);

    chooseExportFile_ = [](QWidget* parent) -> std::optional<std::filesystem::path> {
        const auto name = QDir::home().filePath(QString::fromStdString(NetworkLogCopy::exportName()));
        const auto chosen = QFileDialog::getSaveFileName(
            parent, QString::fromStdString(NetworkLogCopy::exportTitle()), name, "CSV (*.csv)");
        if (chosen.isEmpty())
            return std::nullopt;
        return std::filesystem::path(chosen.toStdString());
    };

    // The sheet follows the model while it exists, after whoever was told before it.
    previousOnChange_ = log_->onChange;
    log_->onChange = [previous = previousOnChange_, sheet = QPointer<NetworkLogSheet>(this)] {
        if (previous)
            previous();
        if (sheet)
            sheet->reload();
    };
    reload();
}

NetworkLogSheet::~NetworkLogSheet() {
    log_->onChange = previousOnChange_;
}

void NetworkLogSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    log_->refresh();
}

void NetworkLogSheet::reload() {
    counter_->setText(QString::fromStdString(sheet_.counter()));
    filterRow_->setVisible(sheet_.showsFilterRow());
    const auto filter = log_->filter();
    const int choice = filter ? picker_->findData(static_cast<int>(*filter)) : 0;
    picker_->setCurrentIndex(choice < 0 ? 0 : choice);
    totals_->setText(QString::fromStdString(sheet_.totals()));

    const bool showsTable = sheet_.showsTable();
    tableModel_->setEntries(log_->visible());
    table_->setVisible(showsTable);
    empty_->setVisible(!showsTable);
    emptyTitle_->setText(QString::fromStdString(sheet_.emptyTitle()));
    const auto detail = sheet_.emptyDetail();
    emptyDetail_->setVisible(detail.has_value());
    emptyDetail_->setText(detail ? QString::fromStdString(*detail) : QString());
    export_->setEnabled(sheet_.canExport());
}

void NetworkLogSheet::exportShown() {
    if (!chooseExportFile_)
        return;
    const auto file = chooseExportFile_(this);
    // A cancelled or failed export leaves the sheet as it was, without a message.
    if (file)
        log_->exportCSV(*file);
}

} // namespace lumivane
