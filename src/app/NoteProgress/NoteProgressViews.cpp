#include "app/NoteProgress/NoteProgressViews.h"

#include "processor/NoteProgress/MarkProgressFill.h"
#include "processor/NoteProgress/NoteProgressTracker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace lumivane {

namespace {

QPainterPath painterPath(const ShapePath& shape) {
    QPainterPath path;
    for (const auto& element : shape.elements) {
        switch (element.kind) {
        case ShapePath::Element::Kind::move: path.moveTo(element.point.x, element.point.y); break;
        case ShapePath::Element::Kind::line: path.lineTo(element.point.x, element.point.y); break;
        case ShapePath::Element::Kind::quad:
            path.quadTo(element.control.x, element.control.y, element.point.x, element.point.y);
            break;
        case ShapePath::Element::Kind::close: path.closeSubpath(); break;
        }
    }
    return path;
}

} // namespace

RezovezuProgressShell::RezovezuProgressShell(double fraction, RezovezuProgressStyle style, double height,
                                             bool reduceMotion, bool failed, QWidget* parent)
    : QWidget(parent), fraction_(fraction), style_(style), height_(height), reduceMotion_(reduceMotion), failed_(failed) {
    const auto layout = ProgressShellLayout::forHeight(height_);
    setFixedSize(static_cast<int>(std::ceil(layout.width)), static_cast<int>(std::ceil(layout.height)));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName({});
    setFocusPolicy(Qt::NoFocus);
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    fade_.setDuration(400);
    fade_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void RezovezuProgressShell::setFraction(double fraction) {
    const double before = drawnFraction();
    fraction_ = fraction;
    if (reduceMotion_ && drawnFraction() != before) {
        fadingFrom_ = before;
        fade_.stop();
        fade_.start();
    }
    update();
}

void RezovezuProgressShell::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    update();
}

double RezovezuProgressShell::drawnFraction() const {
    return reduceMotion_ ? ProgressShellLayout::quantised(fraction_) : fraction_;
}

QSize RezovezuProgressShell::sizeHint() const { return size(); }

QColor RezovezuProgressShell::ink(const QPalette& palette) { return palette.color(QPalette::WindowText); }

QColor RezovezuProgressShell::accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }

void RezovezuProgressShell::paintEvent(QPaintEvent*) {
    const auto layout = ProgressShellLayout::forHeight(height_);
    // Centred in the widget.
    const ShapeRect rect{(width() - layout.width) / 2, (height() - layout.height) / 2, layout.width, layout.height};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!failed_) {
        if (isCrossFading()) {
            const double progress = fade_.currentValue().toDouble();
            fillRegion(painter, fadingFrom_, 1 - progress);
            fillRegion(painter, drawnFraction(), progress);
        } else {
            fillRegion(painter, drawnFraction(), 1);
        }
    }
    const auto scale = layout.scale;
    const auto outline = markCentreLine(3).transformed(scale, rect.midX() - layout.tightBox.midX() * scale,
                                                       rect.midY() - layout.tightBox.midY() * scale);
    QPen pen(ink(palette()), layout.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.strokePath(painterPath(outline), pen);
}

void RezovezuProgressShell::fillRegion(QPainter& painter, double fraction, double opacity) const {
    const auto layout = ProgressShellLayout::forHeight(height_);
    const ShapeRect rect{(width() - layout.width) / 2, (height() - layout.height) / 2, layout.width, layout.height};
    const auto region = MarkProgressFillShape{fraction, layout.tightBox}.path(rect);
    if (region.isEmpty()) return;
    auto fill = accent(palette());
    fill.setAlphaF(static_cast<float>((style_ == RezovezuProgressStyle::row ? 0.42 : 0.26) * opacity));
    painter.fillPath(painterPath(region), fill);
}

NoteProgressRowShell::NoteProgressRowShell(NoteProgressTracker& tracker, Uuid meetingID,
                                           std::optional<NoteProgressSnapshot> pinned, double size,
                                           bool systemReduceMotion, QWidget* parent)
    : QWidget(parent), tracker_(tracker), meetingID_(meetingID), pinned_(pinned), systemReduceMotion_(systemReduceMotion) {
    shell_ = new RezovezuProgressShell(0, RezovezuProgressStyle::row, size, systemReduceMotion, false, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);
    timer_.setInterval(1000 / 12);
    connect(&timer_, &QTimer::timeout, this, &NoteProgressRowShell::refresh);
    QPointer<NoteProgressRowShell> self(this);
    tracker_.addObserver([self] {
        if (self) self->refresh();
    });
    schedule();
    refresh();
}

void NoteProgressRowShell::setReduceMotionOverride(std::optional<bool> reduceMotion) {
    override_ = reduceMotion;
    schedule();
    refresh();
}

bool NoteProgressRowShell::reduceMotion() const { return override_.value_or(systemReduceMotion_); }

void NoteProgressRowShell::schedule() {
    const bool paused = reduceMotion() || pinned_.has_value();
    if (paused)
        timer_.stop();
    else if (!timer_.isActive())
        timer_.start();
}

void NoteProgressRowShell::refresh() {
    const bool reduce = reduceMotion();
    double fraction = 0;
    if (pinned_) {
        fraction = pinned_->fraction;
    } else if (const auto snapshot = tracker_.snapshot(meetingID_, reduce)) {
        fraction = snapshot->fraction;
    }
    shell_->setReduceMotion(reduce);
    shell_->setFraction(fraction);
}

} // namespace lumivane
