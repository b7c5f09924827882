#include "app/LumivaneApp/MenuBarExtra.h"

#include <QCursor>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace lumivane {

QIcon menuBarGlyphIcon(MenuBarGlyphState state, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = size / 16.0;
    const QRectF ring(2 * unit, 2 * unit, 12 * unit, 12 * unit);
    QPen pen(QColor(0x2b, 0x2b, 0x2b));
    pen.setWidthF(1.6 * unit);
    painter.setPen(pen);
    switch (state) {
    case MenuBarGlyphState::idle:
        painter.drawEllipse(ring);
        painter.setBrush(pen.color());
        painter.drawEllipse(QRectF(6.5 * unit, 6.5 * unit, 3 * unit, 3 * unit));
        break;
    case MenuBarGlyphState::recording:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xd9, 0x34, 0x2b));
        painter.drawEllipse(ring);
        break;
    case MenuBarGlyphState::paused:
        painter.drawEllipse(ring);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pen.color());
        painter.drawRect(QRectF(5.5 * unit, 5 * unit, 1.8 * unit, 6 * unit));
        painter.drawRect(QRectF(8.7 * unit, 5 * unit, 1.8 * unit, 6 * unit));
        break;
    case MenuBarGlyphState::processing:
    case MenuBarGlyphState::processingTranscript:
    case MenuBarGlyphState::processingSpeakers:
    case MenuBarGlyphState::processingWriting: {
        // A ring filled by the step reached: a quarter per step.
        int steps = 1;
        if (state == MenuBarGlyphState::processingTranscript)
            steps = 2;
        else if (state == MenuBarGlyphState::processingSpeakers)
            steps = 3;
        else if (state == MenuBarGlyphState::processingWriting)
            steps = 4;
        painter.drawEllipse(ring);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pen.color());
        painter.drawPie(QRectF(4 * unit, 4 * unit, 8 * unit, 8 * unit), 90 * 16, -steps * 90 * 16);
        break;
    }
    }
    painter.end();
    return QIcon(pixmap);
}

MenuBarExtra::MenuBarExtra(Inputs inputs, std::function<Instant()> now, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), now_(std::move(now)), menu_(std::make_unique<QMenu>()),
      tray_(new QSystemTrayIcon(this)), mark_(new QTimer(this)), currentMinute_(now_()) {
    menu_->setObjectName("trayMenu");
    tray_->setContextMenu(menu_.get());
    mark_->setSingleShot(true);
    mark_->setTimerType(Qt::PreciseTimer);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick)
            menu_->popup(QCursor::pos());
    });
    refresh();
}

QString MenuBarExtra::toolTip() const {
    return QString::fromStdString(view_.accessibilityLabel);
}

void MenuBarExtra::show() {
    tray_->show();
}

void MenuBarExtra::refresh() {
    auto inputs = inputs_();
    const bool clocked = inputs.phase.kind() == RecordingPhase::Case::recording ||
                         inputs.phase.kind() == RecordingPhase::Case::paused;
    followClock(clocked ? inputs.recordingStartedAt : std::nullopt, inputs.pausedAt.has_value());
    inputs.currentMinute = currentMinute_;
    const auto view = menuBarLabel(inputs);
    const bool glyphChanged = view.glyph != view_.glyph || tray_->icon().isNull();
    view_ = view;
    if (glyphChanged)
        tray_->setIcon(menuBarGlyphIcon(view_.glyph));
    // Most Linux trays show no text beside the icon: the running time goes into the tooltip.
    tray_->setToolTip(toolTip());
    emit labelChanged();
}

void MenuBarExtra::followClock(const std::optional<Instant>& startedAt, bool paused) {
    const std::pair<std::optional<Instant>, bool> reading{startedAt, paused};
    if (followedReading_ && *followedReading_ == reading)
        return;
    followedReading_ = reading;
    mark_->stop();
    mark_->disconnect();
    currentMinute_ = now_();
    if (!startedAt || paused)
        return;
    scheduleMark(*startedAt);
}

void MenuBarExtra::scheduleMark(Instant startedAt) {
    const double seconds = secondsToNextRecordingMark(startedAt, now_());
    mark_->disconnect();
    connect(mark_, &QTimer::timeout, this, [this, startedAt] {
        currentMinute_ = now_();
        scheduleMark(startedAt);
        refresh();
    });
    mark_->start(static_cast<int>(std::ceil(seconds * 1000.0)));
}

} // namespace lumivane
