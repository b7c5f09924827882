#include "app/NetworkLog/NetworkLogStyle.h"

namespace lumivane::NetworkLogStyle {

namespace {

QFont sized(const QFont& base, qreal points, QFont::Weight weight) {
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

QColor faded(const QPalette& palette, qreal alpha) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(alpha);
    return colour;
}

} // namespace

QFont title(const QFont& base) {
    return sized(base, 18, QFont::DemiBold);
}
QFont label(const QFont& base) {
    return sized(base, 12, QFont::Normal);
}
QFont bodyEmphasis(const QFont& base) {
    return sized(base, 13, QFont::DemiBold);
}
QFont overline(const QFont& base) {
    QFont font = sized(base, 10, QFont::DemiBold);
    font.setCapitalization(QFont::AllUppercase);
    return font;
}
QFont caption(const QFont& base) {
    return sized(base, 10.5, QFont::Normal);
}

QColor ink(const QPalette& palette) {
    return palette.color(QPalette::WindowText);
}
QColor secondaryInk(const QPalette& palette) {
    return faded(palette, 0.72);
}
QColor tertiaryInk(const QPalette& palette) {
    return faded(palette, 0.52);
}
QColor paper(const QPalette& palette) {
    return palette.color(QPalette::Window);
}

} // namespace lumivane::NetworkLogStyle
