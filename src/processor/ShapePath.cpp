#include "processor/ShapePath.h"

namespace lumivane {

ShapePath ShapePath::polygon(const std::vector<ShapePoint>& points) {
    ShapePath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (std::size_t index = 1; index < points.size(); ++index) path.lineTo(points[index]);
    path.close();
    return path;
}

ShapePath ShapePath::transformed(double scale, double dx, double dy) const {
    ShapePath moved = *this;
    const auto map = [&](ShapePoint& point) { point = {point.x * scale + dx, point.y * scale + dy}; };
    for (auto& element : moved.elements) {
        if (element.kind == Element::Kind::close) continue;
        map(element.point);
        if (element.kind == Element::Kind::quad) map(element.control);
    }
    return moved;
}

std::vector<ShapePoint> ShapePath::points() const {
    std::vector<ShapePoint> result;
    for (const auto& element : elements)
        if (element.kind != Element::Kind::close) result.push_back(element.point);
    return result;
}

} // namespace lumivane
