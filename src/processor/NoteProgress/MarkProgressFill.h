#pragma once

#include "processor/ShapePath.h"

#include <optional>

namespace lumivane {

// The product mark's spiral tube between two sweep angles, in mark units (a 100 × 100 box).
namespace MarkProgressFill {

// The tube ends 0.3 short of 3π; the mark's lip leads on from there.
inline constexpr double maximumSweep = 3 * 3.14159265358979323846 - 0.3;

ShapePoint mark(ShapePoint shellPoint);
ShapePath region(double from, double to);
// How far along the tube a share of work reaches: the inner turn and a half fills quickly first.
double sweep(double fraction);

} // namespace MarkProgressFill

// The progress fill of a fraction, fitted from `box` (mark units) into a rectangle.
struct MarkProgressFillShape {
    double fraction = 0;
    ShapeRect box;

    ShapePath path(const ShapeRect& rect) const;
};

// The numbers of the note progress shell at a height: the mark's line weight for that size, the tight
// box the fill and outline are fitted from, and the drawing's width and stroke.
struct ProgressShellLayout {
    double weight = 7.5;
    ShapeRect tightBox;
    double scale = 1;
    double width = 0;
    double height = 0;
    double lineWidth = 0;

    static ProgressShellLayout forHeight(double height);
    // The compact mark's weight: 4, 4.75, 6 or 7.5 mark units by rendered size.
    static double tightWeight(double height);
    // The mark's centre-line bounds grown by w/2 + 0.5 on every side.
    static ShapeRect tightBoxFor(double weight);
    // Reduce motion draws tenths (with a small allowance); negative, infinite or NaN draws none.
    static double quantised(double fraction);
};

// The mark's centre line with its septa, in mark units; callers stroke it.
ShapePath markCentreLine(int septa);

} // namespace lumivane
