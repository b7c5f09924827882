#include "app/support/QtApp.h"

#include <QApplication>

#include <cstdlib>

namespace lumivane::testing {

QApplication& qtApplication() {
    static QApplication* application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
        static int argc = 1;
        static char name[] = "lumivane-tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *application;
}

}  // namespace lumivane::testing
