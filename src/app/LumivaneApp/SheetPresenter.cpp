#include "app/LumivaneApp/SheetPresenter.h"

namespace lumivane {

void SheetPresenter::setHost(QWidget* host) {
    host_ = host;
    update();
}

void SheetPresenter::add(Sheet sheet) {
    sheets_.push_back(std::move(sheet));
}

void SheetPresenter::update() {
    if (current_) {
        for (const auto& sheet : sheets_) {
            if (sheet.id != currentID_ || sheet.isRequested())
                continue;
            // Asked away by its flag; the dismissal still runs, as for any other way of closing.
            closingForFlag_ = true;
            current_->reject();
            closingForFlag_ = false;
            break;
        }
        if (current_)
            return;
    }
    if (!host_ || !host_->isVisible())
        return;
    for (const auto& sheet : sheets_) {
        if (!sheet.isRequested())
            continue;
        QDialog* dialog = sheet.make(host_);
        dialog->setObjectName(sheet.id);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        current_ = dialog;
        currentID_ = sheet.id;
        const QString id = sheet.id;
        connect(dialog, &QDialog::finished, this, [this, id] { finished(id); });
        dialog->open();
        return;
    }
}

void SheetPresenter::finished(const QString& id) {
    if (id == currentID_) {
        current_.clear();
        currentID_.clear();
    }
    for (const auto& sheet : sheets_) {
        if (sheet.id == id && sheet.dismissed) {
            sheet.dismissed();
            break;
        }
    }
    // Another flag may be waiting for this sheet to go.
    if (!closingForFlag_)
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

} // namespace lumivane
