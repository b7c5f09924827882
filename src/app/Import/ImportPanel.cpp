#include "app/Import/ImportPanel.h"

#include "app/Import/ImportEntry.h"
#include "app/Model/EnhancementNeighbours.h"
#include "app/Model/LumivaneAppModel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lumivane {

ImportPanel::ImportPanel(const ImportPanelRequest& request, QWidget* parent) : QFileDialog(parent) {
    // The accessory lives inside the dialog's own layout, which only Qt's own dialog offers.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setWindowTitle(QString::fromStdString(request.title));
    setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    setFileMode(QFileDialog::ExistingFiles);
    QStringList patterns;
    for (const auto& pattern : request.allowedPatterns)
        patterns << QString::fromStdString(pattern);
    setNameFilter(tr("Meetings and recordings") + " (" + patterns.join(' ') + ")");
    if (request.startingDirectory)
        setDirectory(QString::fromStdString(request.startingDirectory->string()));

    auto* accessory = new QWidget(this);
    auto* rows = new QVBoxLayout(accessory);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* message = new QLabel(QString::fromStdString(request.message), accessory);
    message->setWordWrap(true);
    rows->addWidget(message);
    auto* granolaRow = new QHBoxLayout();
    granolaRow->addWidget(new QLabel(QString::fromStdString(ImportEntry::granolaLine()), accessory), 1);
    granolaButton_ = new QPushButton(QString::fromStdString(ImportEntry::granolaButton()), accessory);
    granolaRow->addWidget(granolaButton_);
    rows->addLayout(granolaRow);
    folderBox_ = new QCheckBox(QString::fromStdString(ImportEntry::folderBoxText()), accessory);
    folderBox_->setChecked(false);
    rows->addWidget(folderBox_);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());

    connect(granolaButton_, &QPushButton::clicked, this, [this] {
        granolaChosen_ = true;
        reject();
    });
}

ImportPanelResult ImportPanel::result() const {
    ImportPanelResult result;
    result.accepted = QDialog::result() == QDialog::Accepted;
    result.granolaChosen = granolaChosen_;
    result.putInFolder = folderBox_->isChecked();
    if (result.accepted)
        for (const auto& file : selectedFiles())
            result.chosen.emplace_back(file.toStdString());
    return result;
}

ImportPanelResult ImportPanel::run(const ImportPanelRequest& request, QWidget* parent) {
    ImportPanel panel(request, parent);
    panel.exec();
    return panel.result();
}

void installImportPanel(LumivaneAppModel& model) {
    model.enhancementNeighbours.runImportPanel = [](const ImportPanelRequest& request) {
        return ImportPanel::run(request);
    };
}

} // namespace lumivane
