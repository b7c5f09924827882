#include "processor/NoteProgress/MarkProgressFill.h"
#include "processor/RezovezuChambers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace lumivane {
namespace {

constexpr double pi = std::numbers::pi;

TEST(RezovezuChambers, SeriesBoundariesAndFitting) {
    EXPECT_TRUE(RezovezuChambers::seriesAngles(0).empty());
    const auto one = RezovezuChambers::seriesAngles(1);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_NEAR(one[0], 0.95 * pi, 1e-12);
    EXPECT_NEAR(one[1], 3 * pi, 1e-12);
    const auto four = RezovezuChambers::seriesAngles(4);
    const std::vector<double> expected{0.95 * pi, 1.4625 * pi, 1.975 * pi, 2.4875 * pi, 3 * pi};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(four[i], expected[i], 1e-12);

    const auto& bounds = RezovezuChambers::bounds();
    EXPECT_NEAR(bounds.x, -5.196, 1e-3);
    EXPECT_NEAR(bounds.y, -4.008, 1e-3);
    EXPECT_NEAR(bounds.width, 8.242, 1e-3);
    EXPECT_NEAR(bounds.height, 6.322, 1e-3);
    const struct {
        double padding;
        double scale;
    } fits[]{{0, 12.133}, {0.3, 11.309}, {0.4, 11.059}};
    for (const auto& fit : fits)
        EXPECT_NEAR(RezovezuChambers::transform({0, 0, 100, 100}, fit.padding).scale, fit.scale, 1e-3) << fit.padding;
}

TEST(RezovezuChambers, ChambersAndWalls) {
    EXPECT_EQ(RezovezuChambers::chamber(8.377580409572783, 3 * pi).points().size(), 61u);
    EXPECT_EQ(RezovezuChambers::chamber(pi, 1.5 * pi).points().size(), 72u);
    // Below 2π every inner point is the spiral's start.
    const auto fan = RezovezuChambers::chamber(0.95 * pi, 1.4625 * pi).points();
    for (std::size_t i = 37; i < 61; ++i) {
        EXPECT_NEAR(fan[i].x, 1, 1e-12);
        EXPECT_NEAR(fan[i].y, 0, 1e-12);
    }
    const RezovezuShape noWalls{RezovezuShape::Kind::walls, {}, 0, 0, 0};
    EXPECT_TRUE(noWalls.path({0, 0, 100, 100}).isEmpty());
    const auto walls = RezovezuShape{RezovezuShape::Kind::walls, {4, 5, 6}, 0, 0, 0.4}.path({0, 0, 100, 100});
    ASSERT_EQ(walls.elements.size(), 6u);
    EXPECT_EQ(walls.elements[0].kind, ShapePath::Element::Kind::move);
    EXPECT_EQ(walls.elements[1].kind, ShapePath::Element::Kind::quad);
}

TEST(MarkProgressFill, SweepOfAFraction) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double fraction;
        double sweep;
    } rows[]{{0, 0}, {0.25, 3.0031}, {0.5, 3 * pi / 2}, {0.75, 6.9186}, {1, 9.1248}, {7, 9.1248}, {infinity, 0}, {nan, 0}, {-1, 0}};
    for (const auto& row : rows) EXPECT_NEAR(MarkProgressFill::sweep(row.fraction), row.sweep, 1e-4) << row.fraction;
}

TEST(MarkProgressFill, RegionsTheirEndsAndStepCounts) {
    EXPECT_TRUE(MarkProgressFill::region(0, 0).isEmpty());
    EXPECT_TRUE(MarkProgressFill::region(1, 1.0004).isEmpty());
    EXPECT_EQ(MarkProgressFill::region(-1, 20), MarkProgressFill::region(0, MarkProgressFill::maximumSweep));
    const double max = MarkProgressFill::maximumSweep;
    // From 0: outer e+1, end 12 (+1 at the lip), inner e; no start wall.
    const struct {
        double from;
        double to;
        std::size_t points;
    } rows[]{
        {1, 1.5, 9 + 12 + 8 + 11},         // span 0.5: 8 steps, with a start wall
        {1, 2, 14 + 12 + 13 + 11},         // 1 radian: 13 steps
        {0, pi, 41 + 12 + 40},             // π: 40 steps, from the start: no start wall
        {0, max, 117 + 1 + 12 + 1 + 117},  // the whole tube, with the lip: 248
        {0, max - 0.0004, 117 + 1 + 13 + 117},
        {0, max - 0.001, 117 + 1 + 12 + 117},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MarkProgressFill::region(row.from, row.to).points().size(), row.points) << row.from << " " << row.to;
}

TEST(ProgressShellLayout, WeightsFramesAndStrokes) {
    const struct {
        double height;
        double weight;
        double width;
        double lineWidth;
    } rows[]{{14, 7.5, 17.55, 1.50}, {19, 6, 23.92, 1.67}, {44, 4, 55.74, 0.0}};
    for (const auto& row : rows) {
        const auto layout = ProgressShellLayout::forHeight(row.height);
        EXPECT_EQ(layout.weight, row.weight) << row.height;
        EXPECT_NEAR(layout.width, row.width, 0.01) << row.height;
        if (row.lineWidth > 0) {
            EXPECT_NEAR(layout.lineWidth, row.lineWidth, 0.01) << row.height;
        }
    }
    const struct {
        double height;
        double weight;
    } tiers[]{{16.41, 7.5}, {16.42, 6}, {22.15, 6}, {22.16, 4.75}, {42.48, 4.75}, {42.49, 4}};
    for (const auto& tier : tiers) EXPECT_EQ(ProgressShellLayout::tightWeight(tier.height), tier.weight) << tier.height;

    const struct {
        double fraction;
        double drawn;
    } tenths[]{{0.37, 0.3}, {0.99, 0.9}, {0.29999, 0.3}, {0.2999, 0.2}, {-0.5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& row : tenths) EXPECT_NEAR(ProgressShellLayout::quantised(row.fraction), row.drawn, 1e-12) << row.fraction;
}

TEST(MarkProgressFillShape, NothingForNoWorkAndTheWholeTubeWhenDone) {
    const auto layout = ProgressShellLayout::forHeight(19);
    const ShapeRect rect{0, 0, layout.width, layout.height};
    EXPECT_TRUE((MarkProgressFillShape{0, layout.tightBox}.path(rect).isEmpty()));
    EXPECT_EQ((MarkProgressFillShape{1.5, layout.tightBox}.path(rect).points().size()), 248u);
    // The fill lies within the drawing.
    for (const auto& point : MarkProgressFillShape{1, layout.tightBox}.path(rect).points()) {
        EXPECT_GE(point.x, -0.01);
        EXPECT_LE(point.x, rect.width + 0.01);
        EXPECT_GE(point.y, -0.01);
        EXPECT_LE(point.y, rect.height + 0.01);
    }
}

} // namespace
} // namespace lumivane
