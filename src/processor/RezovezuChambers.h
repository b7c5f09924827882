#pragma once

#include "processor/ShapePath.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace lumivane {

// The rezovezu shell on a logarithmic spiral (radius 1 at angle 0, tripling each turn, to 3π), in shell
// units with y pointing down: its outline, chambers, walls and the chamber boundaries of a series.
namespace RezovezuChambers {

inline const double b = std::log(3.0) / (2 * std::numbers::pi);
inline constexpr double end = 3 * std::numbers::pi;

ShapePoint point(double theta);
// One turn inside; every angle below 2π maps to the spiral's start.
ShapePoint innerPoint(double theta);
const ShapeRect& bounds();
std::vector<ShapePoint> spiral(double from, double to, int steps);
ShapePoint wallControl(double theta);
ShapePath outline(int steps);
ShapePath chamber(double from, double to);

struct Transform {
    double scale = 1;
    double dx = 0;
    double dy = 0;
    ShapePoint apply(ShapePoint point) const { return {point.x * scale + dx, point.y * scale + dy}; }
};
Transform transform(const ShapeRect& fitting, double padding);
std::vector<double> seriesAngles(int count);

} // namespace RezovezuChambers

// One part of the shell fitted into a rectangle.
struct RezovezuShape {
    enum class Kind { walls, chamber, outline };
    Kind kind = Kind::outline;
    std::vector<double> wallAngles;
    double from = 0;
    double to = 0;
    double padding = 0;

    ShapePath path(const ShapeRect& rect) const;
};

} // namespace lumivane
