#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace lumivane {

// Shows the main window's sheets as window-modal dialogs over it, following the flags that ask for
// them: a sheet opens when its flag is set and the window is shown, closes when the flag is cleared,
// and a sheet the user closes clears its flag. One sheet at a time, the first asked for in table order.
class SheetPresenter final : public QObject {
    Q_OBJECT

public:
    struct Sheet {
        QString id;
        std::function<bool()> isRequested;
        std::function<QDialog*(QWidget* parent)> make;
        // The sheet went away, by any means: clear what asked for it.
        std::function<void()> dismissed;
    };

    explicit SheetPresenter(QObject* parent = nullptr) : QObject(parent) {}

    void setHost(QWidget* host);
    void add(Sheet sheet);
    // Opens or closes sheets to match the flags.
    void update();

    QDialog* currentSheet() const { return current_.data(); }
    QString currentSheetID() const { return currentID_; }

private:
    void finished(const QString& id);

    QPointer<QWidget> host_;
    std::vector<Sheet> sheets_;
    QPointer<QDialog> current_;
    QString currentID_;
    bool closingForFlag_ = false;
};

} // namespace lumivane
