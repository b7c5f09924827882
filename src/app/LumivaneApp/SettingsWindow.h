#pragma once

#include "app/BuildChannel.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QTabWidget;

namespace lumivane {

class Clock;
class LabsUnlockGesture;
class UserDefaults;

// The "Updates" section of the General tab: the update line (which carries the hidden Labs gesture) and
// the early-versions switch.
class EarlyVersionsSettingsSection final : public QWidget {
    Q_OBJECT

public:
    EarlyVersionsSettingsSection(UserDefaults& defaults, bool isUpdateConfigured, BuildChannel build, Clock& clock,
                                 QWidget* parent = nullptr);
    ~EarlyVersionsSettingsSection() override;

    QCheckBox* toggle() const { return toggle_; }
    QLabel* updateLine() const { return updateLine_; }
    // One modified click on the update line.
    void unlockClick();

signals:
    void labsVisibilityChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLine();

    UserDefaults& defaults_;
    BuildChannel build_;
    Clock& clock_;
    QCheckBox* toggle_;
    QLabel* updateLine_;
    QLabel* updateDetail_;
    std::unique_ptr<LabsUnlockGesture> gesture_;
    QTimer lineTimer_;
};

// Whether the Labs tab shows: always on beta and internal builds, on release builds once unlocked.
namespace LabsVisibility {
inline constexpr const char* unlockKey = "labs.unlock";
bool isVisible(const UserDefaults& defaults, BuildChannel build);
} // namespace LabsVisibility

// The Settings window. Its tabs follow the visible set; tabs whose settings are not built yet say so.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    SettingsWindow(UserDefaults& defaults, BuildChannel build, bool isUpdateConfigured, Clock& clock,
                   QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    EarlyVersionsSettingsSection* updates() const { return updates_; }
    void rebuildTabs();

private:
    UserDefaults& defaults_;
    BuildChannel build_;
    QTabWidget* tabs_;
    EarlyVersionsSettingsSection* updates_;
    QWidget* general_;
};

} // namespace lumivane
