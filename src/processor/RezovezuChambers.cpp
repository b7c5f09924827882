#include "processor/RezovezuChambers.h"

#include <algorithm>
#include <cmath>

namespace lumivane::RezovezuChambers {

namespace {
constexpr double pi = std::numbers::pi;
}

ShapePoint point(double theta) {
    const double radius = std::exp(b * theta);
    return {std::cos(theta) * radius, -std::sin(theta) * radius};
}

ShapePoint innerPoint(double theta) { return point(std::max(0.0, theta - 2 * pi)); }

const ShapeRect& bounds() {
    static const ShapeRect computed = [] {
        const auto samples = spiral(0, end, 200);
        double minX = samples[0].x, maxX = samples[0].x, minY = samples[0].y, maxY = samples[0].y;
        for (const auto& sample : samples) {
            minX = std::min(minX, sample.x);
            maxX = std::max(maxX, sample.x);
            minY = std::min(minY, sample.y);
            maxY = std::max(maxY, sample.y);
        }
        return ShapeRect{minX, minY, maxX - minX, maxY - minY};
    }();
    return computed;
}

std::vector<ShapePoint> spiral(double from, double to, int steps) {
    std::vector<ShapePoint> points;
    points.reserve(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) points.push_back(point(from + (to - from) * i / steps));
    return points;
}

ShapePoint wallControl(double theta) {
    const auto outer = point(theta - 0.34);
    const auto inner = point(std::max(0.0, theta - 0.34 - 2 * pi));
    return {(outer.x + inner.x) / 2, (outer.y + inner.y) / 2};
}

ShapePath outline(int steps) {
    ShapePath path;
    const auto samples = spiral(0, end, steps);
    path.moveTo(samples.front());
    for (std::size_t i = 1; i < samples.size(); ++i) path.lineTo(samples[i]);
    path.moveTo(point(end));
    path.lineTo(point(pi));
    return path;
}

ShapePath chamber(double from, double to) {
    auto points = spiral(from, to, 24);
    if (to >= end - 0.000000001) {
        points.push_back(innerPoint(to));
    } else {
        for (int k = 1; k <= 12; ++k) points.push_back(quadraticPoint(point(to), wallControl(to), innerPoint(to), k / 12.0));
    }
    for (int k = 1; k <= 24; ++k) {
        const double t = to - (to - from) * k / 24 - 2 * pi;
        points.push_back(point(t > 0 ? t : 0));
    }
    for (int m = 1; m <= 11; ++m) points.push_back(quadraticPoint(innerPoint(from), wallControl(from), point(from), m / 12.0));
    return ShapePath::polygon(points);
}

Transform transform(const ShapeRect& fitting, double padding) {
    const auto grown = bounds().insetBy(-padding);
    const double scale = std::min(fitting.height / grown.height, fitting.width / grown.width);
    return {scale, fitting.midX() - grown.midX() * scale, fitting.midY() - grown.midY() * scale};
}

std::vector<double> seriesAngles(int count) {
    std::vector<double> angles;
    if (count <= 0) return angles;
    for (int k = 0; k <= count; ++k) angles.push_back(0.95 * pi + k * (end - 0.95 * pi) / count);
    return angles;
}

} // namespace lumivane::RezovezuChambers

namespace lumivane {

ShapePath RezovezuShape::path(const ShapeRect& rect) const {
    const auto fit = RezovezuChambers::transform(rect, padding);
    ShapePath shape;
    switch (kind) {
    case Kind::walls:
        for (const double angle : wallAngles) {
            shape.moveTo(RezovezuChambers::point(angle));
            shape.quadTo(RezovezuChambers::innerPoint(angle), RezovezuChambers::wallControl(angle));
        }
        break;
    case Kind::chamber: shape = RezovezuChambers::chamber(from, to); break;
    case Kind::outline: shape = RezovezuChambers::outline(200); break;
    }
    return shape.transformed(fit.scale, fit.dx, fit.dy);
}

} // namespace lumivane
