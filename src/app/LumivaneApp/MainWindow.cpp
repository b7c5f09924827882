#include "app/LumivaneApp/MainWindow.h"

#include "app/Model/AppText.h"

#include <QCloseEvent>
#include <QLabel>
#include <QShowEvent>

namespace lumivane {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("main");
    setWindowTitle(QString::fromStdString(appText("Lumivane")));
    setMinimumSize(minimumWidthPoints, minimumHeightPoints);
    resize(defaultWidth, defaultHeight);
    auto* placeholder = new QLabel(QString::fromStdString(appText(
                                       "The meeting library view is not built yet. Your meetings will be listed "
                                       "here once it arrives.")),
                                   this);
    placeholder->setObjectName("rootPlaceholder");
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setWordWrap(true);
    placeholder->setMargin(48);
    setCentralWidget(placeholder);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        emit appeared();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

} // namespace lumivane
