#include "processor/NoteProgress/MarkProgressFill.h"

#include "processor/RezovezuChambers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumivane {

namespace {

constexpr double pi = std::numbers::pi;
const double c = std::cos(11 * pi / 180);
const double s = std::sin(11 * pi / 180);
constexpr ShapeRect centreLineBounds{7.9, 19.11, 79.1, 61.39};

ShapePoint outer(double theta) { return MarkProgressFill::mark(RezovezuChambers::point(theta)); }
ShapePoint inner(double theta) { return MarkProgressFill::mark(RezovezuChambers::innerPoint(theta)); }
ShapePoint midpoint(ShapePoint a, ShapePoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

} // namespace

ShapePoint MarkProgressFill::mark(ShapePoint p) {
    return {(c * p.x + s * p.y + 0.74) * 10.04 + 50, (c * p.y - s * p.x + 0.8) * 10.04 + 50};
}

ShapePath MarkProgressFill::region(double from, double to) {
    const double a = std::clamp(std::isnan(from) ? 0.0 : from, 0.0, maximumSweep);
    const double b = std::min(std::max(a, std::isnan(to) ? a : to), maximumSweep);
    if (a + 0.0005 >= b) return {};
    const double span = b - a;
    const int steps = std::max(8, static_cast<int>(std::ceil(40 * span / pi)));
    std::vector<ShapePoint> points;
    for (int i = 0; i <= steps; ++i) points.push_back(outer(a + span * i / steps));
    if (b >= maximumSweep - 0.0005) {
        const auto tip = RezovezuChambers::point(3 * pi);
        for (int k = 1; k <= 12; ++k)
            points.push_back(quadraticPoint(outer(maximumSweep), mark(tip), mark({tip.x + 1.1, tip.y}), k / 12.0));
        points.push_back(inner(3 * pi));
    } else {
        const auto control = midpoint(outer(b - 0.34), inner(b - 0.34));
        for (int k = 1; k <= 12; ++k) points.push_back(quadraticPoint(outer(b), control, inner(b), k / 12.0));
    }
    for (int j = 1; j <= steps; ++j) {
        const double t = b - span * j / steps - 2 * pi;
        points.push_back(mark(RezovezuChambers::point(t > 0 ? t : 0)));
    }
    if (a > 0.0005) {
        const auto control = midpoint(outer(a - 0.34), inner(a - 0.34));
        for (int m = 1; m <= 11; ++m) points.push_back(quadraticPoint(inner(a), control, outer(a), m / 12.0));
    }
    return ShapePath::polygon(points);
}

double MarkProgressFill::sweep(double t) {
    if (!std::isfinite(t) || t < 0) return 0;
    if (t >= 1) return maximumSweep;
    if (t <= 0.5) return std::pow(2 * t, 0.65) * 3 * pi / 2;
    return 3 * pi / 2 + (t - 0.5) * 2 * (maximumSweep - 3 * pi / 2);
}

ShapePath MarkProgressFillShape::path(const ShapeRect& rect) const {
    const double scale = std::min(rect.height / box.height, rect.width / box.width);
    return MarkProgressFill::region(0, MarkProgressFill::sweep(fraction))
        .transformed(scale, rect.midX() - box.midX() * scale, rect.midY() - box.midY() * scale);
}

double ProgressShellLayout::tightWeight(double height) {
    const auto tier = [](double p) { return p >= 64 ? 4.0 : p >= 33 ? 4.75 : p >= 24 ? 6.0 : 7.5; };
    for (const double w : {4.0, 4.75, 6.0, 7.5}) {
        const double p = height * 100 / tightBoxFor(w).height;
        if (tier(p) == w) return w;
    }
    return 7.5;
}

ShapeRect ProgressShellLayout::tightBoxFor(double weight) { return centreLineBounds.insetBy(-(weight / 2 + 0.5)); }

ProgressShellLayout ProgressShellLayout::forHeight(double height) {
    ProgressShellLayout layout;
    layout.weight = tightWeight(height);
    layout.tightBox = tightBoxFor(layout.weight);
    layout.scale = height / layout.tightBox.height;
    layout.width = layout.tightBox.width * layout.scale;
    layout.height = height;
    layout.lineWidth = layout.weight * layout.scale;
    return layout;
}

double ProgressShellLayout::quantised(double fraction) {
    if (!std::isfinite(fraction) || fraction < 0) return 0;
    return std::floor(std::min(fraction, 1.0) * 10 + 0.0001) / 10;
}

ShapePath markCentreLine(int septa) {
    ShapePath path;
    const auto placed = [](double theta) { return MarkProgressFill::mark(RezovezuChambers::point(theta)); };
    for (int i = 0; i <= 240; ++i) {
        const auto at = placed((3 * pi - 0.3) * i / 240);
        if (i == 0) path.moveTo(at); else path.lineTo(at);
    }
    const auto tip = RezovezuChambers::point(3 * pi);
    path.quadTo(MarkProgressFill::mark({tip.x + 1.1, tip.y}), MarkProgressFill::mark(tip));
    path.lineTo(placed(pi));
    for (int j = 1; j <= septa; ++j) {
        const double phi = pi + 2 * pi * j / (septa + 1);
        path.moveTo(placed(phi));
        const auto control = midpoint(RezovezuChambers::point(phi - 0.34), RezovezuChambers::point(std::max(0.0, phi - 0.34 - 2 * pi)));
        path.quadTo(placed(std::max(0.0, phi - 2 * pi)), MarkProgressFill::mark(control));
    }
    return path;
}

} // namespace lumivane
