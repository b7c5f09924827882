#pragma once

#include "app/LumivaneApp/MenuBarLabel.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>

namespace lumivane {

// The glyph of one tray state, drawn at `size` pixels.
QIcon menuBarGlyphIcon(MenuBarGlyphState state, int size = 64);

// The tray icon: its glyph follows the recording and note work, its tooltip carries what a tray cannot
// show beside the icon (the running time), a click opens its menu where the desktop delivers one, and the
// same menu is its context menu for desktops that only show menus. While a recording runs, the label's
// minute clock moves on every whole recording minute.
class MenuBarExtra final : public QObject {
    Q_OBJECT

public:
    // The label's inputs, read afresh at every refresh; `currentMinute` is filled in here.
    using Inputs = std::function<MenuBarLabelInputs()>;

    MenuBarExtra(Inputs inputs, std::function<Instant()> now, QObject* parent = nullptr);

    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    const MenuBarLabelView& view() const { return view_; }
    QString toolTip() const;
    bool hasPendingMark() const { return mark_->isActive(); }
    Instant currentMinute() const { return currentMinute_; }

    // Redraws the glyph and tooltip and keeps the minute clock in step with the recording.
    void refresh();
    void show();

signals:
    void labelChanged();

private:
    void followClock(const std::optional<Instant>& startedAt, bool paused);
    void scheduleMark(Instant startedAt);

    Inputs inputs_;
    std::function<Instant()> now_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* tray_;
    QTimer* mark_;
    MenuBarLabelView view_;
    Instant currentMinute_;
    std::optional<std::pair<std::optional<Instant>, bool>> followedReading_;
};

} // namespace lumivane
