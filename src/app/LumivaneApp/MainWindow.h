#pragma once

#include <QMainWindow>

namespace lumivane {

// The main window: 1180 by 760 at first, never smaller than 940 by 620. Closing it hides it; the
// application goes on in the tray.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 760;
    static constexpr int minimumWidthPoints = 940;
    static constexpr int minimumHeightPoints = 620;

    explicit MainWindow(QWidget* parent = nullptr);

signals:
    // Each time the window is shown (not when it is restored from the task bar).
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace lumivane
