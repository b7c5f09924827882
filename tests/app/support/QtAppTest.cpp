#include "app/support/QtApp.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace lumivane::testing {
namespace {

TEST(QtApp, WidgetsRunOffscreenWithoutADisplay) {
    QApplication& application = qtApplication();
    EXPECT_EQ(application.platformName(), "offscreen");
    QWidget window;
    window.resize(320, 200);
    window.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(&application, &qtApplication());
}

}  // namespace
}  // namespace lumivane::testing
