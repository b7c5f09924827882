#pragma once

class QApplication;

namespace lumivane::testing {

// The one QApplication of a widget test binary, made on first use on the offscreen platform
// (unless QT_QPA_PLATFORM says otherwise) and kept for the life of the process.
QApplication& qtApplication();

}  // namespace lumivane::testing
