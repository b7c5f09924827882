#include "app/NoteProgress/NoteProgressViews.h"
#include "app/support/QtApp.h"

#include "platform/defaults/InMemoryUserDefaults.h"
#include "processor/NoteProgress/NoteProgressTracker.h"

#include <QImage>
#include <gtest/gtest.h>

namespace lumivane::testing {
namespace {

// How many pixels carry the accent's hue (the fill), as against the ink of the outline.
int accentPixels(RezovezuProgressShell& shell) {
    QImage image(shell.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    shell.render(&image, {}, {}, QWidget::DrawChildren);
    const auto accent = RezovezuProgressShell::accent(shell.palette());
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 40 && std::abs(pixel.hue() - accent.hue()) < 12 && pixel.saturation() > 60) ++count;
        }
    return count;
}

TEST(RezovezuProgressShell, TheFillGrowsWithTheShareAndAFailedRunDrawsTheOutlineOnly) {
    qtApplication();
    RezovezuProgressShell empty(0, RezovezuProgressStyle::row, 44, false, false);
    RezovezuProgressShell half(0.5, RezovezuProgressStyle::row, 44, false, false);
    RezovezuProgressShell whole(1, RezovezuProgressStyle::row, 44, false, false);
    RezovezuProgressShell failed(1, RezovezuProgressStyle::row, 44, false, true);
    EXPECT_EQ(empty.size(), QSize(56, 44));
    EXPECT_EQ(accentPixels(empty), 0);
    EXPECT_GT(accentPixels(half), 0);
    EXPECT_GT(accentPixels(whole), accentPixels(half));
    EXPECT_EQ(accentPixels(failed), 0);
    RezovezuProgressShell tenths(0.37, RezovezuProgressStyle::row, 19, true, false);
    EXPECT_DOUBLE_EQ(tenths.drawnFraction(), 0.3);
    tenths.setFraction(0.39); // the same tenth: drawn at once
    EXPECT_FALSE(tenths.isCrossFading());
    tenths.setFraction(0.41);
    EXPECT_TRUE(tenths.isCrossFading());
}

TEST(NoteProgressRowShell, PinnedOrReducedRowsDoNotTickAndFollowTheTracker) {
    qtApplication();
    InMemoryUserDefaults defaults;
    auto now = Instant::fromSecondsSince1970(1765000000);
    NoteProgressTracker tracker(WritingEstimateStore(defaults), [&] { return now; }, {});
    const auto meeting = Uuid::random();

    NoteProgressRowShell unknown(tracker, meeting, std::nullopt, 14, false);
    EXPECT_TRUE(unknown.isTicking());
    EXPECT_EQ(unknown.shell().fraction(), 0);

    NoteProgressRowShell pinned(tracker, meeting, NoteProgressSnapshot{NoteProgressStage::writing, 0.6, std::nullopt, false},
                                14, false);
    EXPECT_FALSE(pinned.isTicking());
    EXPECT_EQ(pinned.shell().fraction(), 0.6);

    NoteProgressRowShell reduced(tracker, meeting, std::nullopt, 14, false);
    reduced.setReduceMotionOverride(true);
    EXPECT_FALSE(reduced.isTicking());
    tracker.beginRewrite(meeting, 100, NoteWritingRoute::onDevice());
    tracker.steps(3, 4, meeting); // announced: the paused row redraws
    EXPECT_EQ(reduced.shell().fraction(), 0); // a rewrite shows the start of its stage under reduce motion
    now = now + 1; // past the 0.6-second easing
    reduced.setReduceMotionOverride(false);
    EXPECT_TRUE(reduced.isTicking());
    EXPECT_NEAR(reduced.shell().fraction(), 2 * 0.95 / 4, 1e-9);
}

} // namespace
} // namespace lumivane::testing
