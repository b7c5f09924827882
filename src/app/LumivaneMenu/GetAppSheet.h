#pragma once

#include "app/LumivaneMenu/GetAppSheetContent.h"

#include <QDialog>

namespace lumivane {

// The sheet that offers a companion app: its title, one line and, with a store link, the link as text
// to select (no QR image can be drawn on this build, so that block is left out). Done closes it.
class GetAppSheet final : public QDialog {
    Q_OBJECT

public:
    GetAppSheet(const GetAppSheetContent& content, QWidget* parent);
};

// A sheet of a feature this build does not have yet: it says so and closes.
class UnbuiltSheet final : public QDialog {
    Q_OBJECT

public:
    UnbuiltSheet(const QString& title, const QString& line, QWidget* parent);
};

} // namespace lumivane
