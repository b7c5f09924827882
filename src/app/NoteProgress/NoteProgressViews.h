#pragma once

// moc cannot parse the standard library's concepts these bring in; it needs none of their names.
#ifndef Q_MOC_RUN
#include "core/base/Uuid.h"
#include "processor/NoteProgress/NoteProgressStages.h"
#endif

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace lumivane {

class NoteProgressTracker;

enum class RezovezuProgressStyle { page, row };

// The compact product mark being filled: its outline stroked in ink and a translucent accent fill along
// the spiral tube as the share done rises. Decoration only: hidden from accessibility.
class RezovezuProgressShell : public QWidget {
    Q_OBJECT
public:
    RezovezuProgressShell(double fraction, RezovezuProgressStyle style, double height, bool reduceMotion, bool failed,
                          QWidget* parent = nullptr);

    void setFraction(double fraction);
    void setReduceMotion(bool reduceMotion);
    double fraction() const { return fraction_; }
    // Under reduce motion a new tenth cross-fades in over 0.4 s.
    bool isCrossFading() const { return fade_.state() == QAbstractAnimation::Running; }
    // The share the fill draws: the fraction, or its tenths under reduce motion.
    double drawnFraction() const;

    QSize sizeHint() const override;

    // The ink and accent colours of the palette.
    static QColor ink(const QPalette& palette);
    static QColor accent(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fillRegion(QPainter& painter, double fraction, double opacity) const;

    QVariantAnimation fade_;
    double fadingFrom_ = 0;
    double fraction_;
    RezovezuProgressStyle style_;
    double height_;
    bool reduceMotion_;
    bool failed_;
};

// The shell bound to one meeting's live progress: redrawn up to 12 times a second, or only when the
// tracker announces a change under reduce motion or with a pinned snapshot.
class NoteProgressRowShell : public QWidget {
    Q_OBJECT
public:
    NoteProgressRowShell(NoteProgressTracker& tracker, Uuid meetingID, std::optional<NoteProgressSnapshot> pinned,
                         double size, bool systemReduceMotion, QWidget* parent = nullptr);

    // Replaces the system's reduce-motion setting for this row; none: the system setting applies.
    void setReduceMotionOverride(std::optional<bool> reduceMotion);
    bool isTicking() const { return timer_.isActive(); }
    const RezovezuProgressShell& shell() const { return *shell_; }
    // Takes the tracker's (or the pinned) fraction now.
    void refresh();

private:
    bool reduceMotion() const;
    void schedule();

    NoteProgressTracker& tracker_;
    Uuid meetingID_;
    std::optional<NoteProgressSnapshot> pinned_;
    bool systemReduceMotion_;
    std::optional<bool> override_;
    RezovezuProgressShell* shell_;
    QTimer timer_;
};

} // namespace lumivane
