#pragma once

#include <vector>

namespace lumivane {

struct ShapePoint {
    double x = 0;
    double y = 0;
    bool operator==(const ShapePoint&) const = default;
};

// A drawing path in plain numbers, for the painter to replay: moves, straight lines, quadratic curves
// and closes.
struct ShapePath {
    struct Element {
        enum class Kind { move, line, quad, close };
        Kind kind = Kind::move;
        ShapePoint point;
        ShapePoint control; // quad only
        bool operator==(const Element&) const = default;
    };
    std::vector<Element> elements;

    bool isEmpty() const { return elements.empty(); }
    void moveTo(ShapePoint point) { elements.push_back({Element::Kind::move, point, {}}); }
    void lineTo(ShapePoint point) { elements.push_back({Element::Kind::line, point, {}}); }
    void quadTo(ShapePoint point, ShapePoint control) { elements.push_back({Element::Kind::quad, point, control}); }
    void close() { elements.push_back({Element::Kind::close, {}, {}}); }
    // A closed polygon through the points.
    static ShapePath polygon(const std::vector<ShapePoint>& points);
    // Every point scaled by `scale` and then moved by (dx, dy).
    ShapePath transformed(double scale, double dx, double dy) const;
    // The end points of the elements, in order (closes left out).
    std::vector<ShapePoint> points() const;

    bool operator==(const ShapePath&) const = default;
};

struct ShapeRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    ShapeRect insetBy(double amount) const { return {x + amount, y + amount, width - 2 * amount, height - 2 * amount}; }
    bool operator==(const ShapeRect&) const = default;
};

// Quadratic Bézier point at u.
inline ShapePoint quadraticPoint(ShapePoint from, ShapePoint control, ShapePoint to, double u) {
    const double a = (1 - u) * (1 - u);
    const double b = 2 * (1 - u) * u;
    const double c = u * u;
    return {a * from.x + b * control.x + c * to.x, a * from.y + b * control.y + c * to.y};
}

} // namespace lumivane
