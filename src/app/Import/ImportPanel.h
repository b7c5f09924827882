#pragma once

#include <QFileDialog>

class QCheckBox;
class QPushButton;

namespace lumivane {

class LumivaneAppModel;
// The model's types of the dialog (app/Model/EnhancementNeighbours.h); moc reads this header alone.
struct ImportPanelRequest;
struct ImportPanelResult;

// The open dialog of imports from other apps: files to import, the offer to import from Granola
// instead (its button closes the dialog) and the box that also files the meetings into a folder named
// after the app.
class ImportPanel : public QFileDialog {
    Q_OBJECT
public:
    explicit ImportPanel(const ImportPanelRequest& request, QWidget* parent = nullptr);

    // How the dialog closed, read once it has.
    ImportPanelResult result() const;

    QPushButton* granolaButton() const { return granolaButton_; }
    QCheckBox* folderBox() const { return folderBox_; }

    // Runs the dialog modally and gives how it closed.
    static ImportPanelResult run(const ImportPanelRequest& request, QWidget* parent = nullptr);

private:
    QPushButton* granolaButton_ = nullptr;
    QCheckBox* folderBox_ = nullptr;
    bool granolaChosen_ = false;
};

// Gives the model the dialog for its import entry.
void installImportPanel(LumivaneAppModel& model);

} // namespace lumivane
