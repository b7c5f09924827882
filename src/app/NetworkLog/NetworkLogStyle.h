#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace lumivane {

// The page fonts and inks of the network-log views, taken from the widget's own font and palette so
// they follow the desktop's theme.
namespace NetworkLogStyle {

QFont title(const QFont& base);
QFont label(const QFont& base);
QFont bodyEmphasis(const QFont& base);
QFont overline(const QFont& base);
QFont caption(const QFont& base);

QColor ink(const QPalette& palette);
QColor secondaryInk(const QPalette& palette);
QColor tertiaryInk(const QPalette& palette);
QColor paper(const QPalette& palette);

} // namespace NetworkLogStyle
} // namespace lumivane
