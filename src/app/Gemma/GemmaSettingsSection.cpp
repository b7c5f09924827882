#include "app/Gemma/GemmaSettingsSection.h"

#include "core/Gemma/GemmaCatalog.h"
#include "core/Gemma/GemmaSettingsWords.h"
#include "core/Localization/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lumivane {

namespace {

// Byte counts above the progress bar's int range are shown in mebibytes.
constexpr std::uint64_t progressUnit = 1048576;

} // namespace

GemmaSettingsSection::GemmaSettingsSection(GemmaController& gemma, QWidget* parent) : QWidget(parent), gemma_(gemma) {
    setObjectName("gemmaSettingsSection");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);

    auto* title = new QLabel(QString::fromStdString(L(GemmaCatalog::settingsTitle)), this);
    title->setObjectName("sectionTitle");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    outer->addWidget(title);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(24, 24));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* labels = new QVBoxLayout;
    auto* name = new QLabel(QStringLiteral("Gemma"), this);
    name->setObjectName("rowTitle");
    detail_ = new QLabel(this);
    detail_->setObjectName("statusLine");
    detail_->setWordWrap(true);
    labels->addWidget(name);
    labels->addWidget(detail_);
    row->addLayout(labels, 1);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(8);
    row->addLayout(buttons_);
    outer->addLayout(row);

    progress_ = new QProgressBar(this);
    progress_->setObjectName("downloadProgress");
    progress_->setTextVisible(false);
    auto* progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(40, 0, 0, 0);
    progressRow->addWidget(progress_);
    outer->addLayout(progressRow);

    gemma_.setOnChange([this] { rebuild(); });
    rebuild();
}

GemmaSettingsSection::~GemmaSettingsSection() { gemma_.setOnChange({}); }

void GemmaSettingsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    gemma_.refresh();
    rebuild();
}

void GemmaSettingsSection::rebuild() {
    if (!gemma_.runtime().isOffered()) {
        setVisible(false);
        setMaximumHeight(0);
        return;
    }
    const auto phase = gemma_.phase();
    const auto total = gemma_.runtime().model().bytes;
    const auto layout = GemmaSettingsWords::layout(phase);
    const auto line = QString::fromStdString(GemmaSettingsWords::line(phase, total));
    detail_->setText(line);
    detail_->setProperty("notice", layout.errorNotice ? QStringLiteral("error") : QString());
    detail_->setStyleSheet(layout.errorNotice ? QStringLiteral("color: #b3261e;") : QString());

    while (auto* item = buttons_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto button : layout.buttons) {
        auto* push = new QPushButton(QString::fromStdString(GemmaSettingsWords::title(button)), this);
        push->setFlat(true);
        using B = GemmaSettingsWords::Layout::Button;
        connect(push, &QPushButton::clicked, this, [this, button] {
            switch (button) {
            case B::download:
            case B::resume: gemma_.start(); break;
            case B::cancel: gemma_.runtime().downloads()->cancel(); break;
            case B::remove: gemma_.remove(); break;
            }
        });
        buttons_->addWidget(push);
    }

    progress_->setVisible(layout.progress);
    if (layout.progress) {
        const auto done = std::min(phase.bytes, total);
        progress_->setRange(0, static_cast<int>(total / progressUnit));
        progress_->setValue(static_cast<int>(done / progressUnit));
        progress_->setAccessibleName(line);
    }
}

} // namespace lumivane
