#include "app/LumivaneApp/SettingsWindow.h"

#include "app/BuildInfo.h"
#include "app/EarlyVersions.h"
#include "app/Labs/Labs.h"
#include "core/concurrency/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "app/Model/AppText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumivane {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QWidget* unbuiltTab(const QString& name) {
    auto* label = new QLabel(text(appText("These settings are not built yet.")));
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QString tabTitle(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return text(appText("General"));
    case SettingsTab::transcription:
        return text(appText("Transcription"));
    case SettingsTab::writing:
        return text(appText("Writing"));
    case SettingsTab::profile:
        return text(appText("Profile"));
    case SettingsTab::branding:
        return text(appText("Branding"));
    case SettingsTab::labs:
        return text(LabsCopy::tabTitle());
    }
    return {};
}

} // namespace

namespace LabsVisibility {
bool isVisible(const UserDefaults& defaults, BuildChannel build) {
    return build != BuildChannel::release || defaults.boolean(unlockKey).value_or(false);
}
} // namespace LabsVisibility

EarlyVersionsSettingsSection::EarlyVersionsSettingsSection(UserDefaults& defaults, bool isUpdateConfigured,
                                                           BuildChannel build, Clock& clock, QWidget* parent)
    : QWidget(parent), defaults_(defaults), build_(build), clock_(clock),
      gesture_(std::make_unique<LabsUnlockGesture>(build == BuildChannel::release)) {
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(text(appText("Updates")), this);
    auto* rows = new QVBoxLayout(box);

    updateLine_ = new QLabel(text(appText("Lumivane")) + " " + text(EarlyVersions::displayName(BuildInfo::version)), box);
    updateLine_->setObjectName("updateLine");
    updateLine_->installEventFilter(this);
    updateDetail_ = new QLabel(box);
    updateDetail_->setObjectName("updateLineDetail");
    rows->addWidget(updateLine_);
    rows->addWidget(updateDetail_);

    toggle_ = new QCheckBox(text(EarlyVersions::title()), box);
    toggle_->setObjectName("getEarlyVersions");
    auto* detail = new QLabel(text(EarlyVersions::detail(isUpdateConfigured, build)), box);
    detail->setObjectName("earlyVersionsDetail");
    detail->setWordWrap(true);
    if (build == BuildChannel::internal) {
        toggle_->setChecked(false);
        toggle_->setEnabled(false);
    } else {
        toggle_->setChecked(EarlyVersions::savedChoice(defaults).value_or(build == BuildChannel::beta));
        connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { defaults_.setBoolean(EarlyVersions::key, on); });
    }
    rows->addWidget(toggle_);
    rows->addWidget(detail);
    layout->addWidget(box);

    lineTimer_.setSingleShot(true);
    connect(&lineTimer_, &QTimer::timeout, this, [this] { showLine(); });
    showLine();
}

EarlyVersionsSettingsSection::~EarlyVersionsSettingsSection() = default;

bool EarlyVersionsSettingsSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == updateLine_ && event->type() == QEvent::MouseButtonPress) {
        // Ctrl+click: Alt+click moves windows on many Linux desktops.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->modifiers() == Qt::ControlModifier) {
            unlockClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EarlyVersionsSettingsSection::unlockClick() {
    const bool unlocked = defaults_.boolean(LabsVisibility::unlockKey).value_or(false);
    const auto flipped = gesture_->click(clock_.uptime(), unlocked);
    if (!flipped)
        return;
    defaults_.setBoolean(LabsVisibility::unlockKey, *flipped);
    showLine();
    updateDetail_->setAccessibleDescription(updateDetail_->text());
    lineTimer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(LabsUnlockGesture::lineLifetime));
    emit labsVisibilityChanged();
}

void EarlyVersionsSettingsSection::showLine() {
    const auto line = gesture_->line(clock_.uptime());
    updateDetail_->setText(line ? text(*line) : QString());
    updateDetail_->setVisible(line.has_value());
}

SettingsWindow::SettingsWindow(UserDefaults& defaults, BuildChannel build, bool isUpdateConfigured, Clock& clock,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), defaults_(defaults), build_(build) {
    setObjectName("settings");
    setWindowTitle(text(appText("Settings")));
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);
    general_ = new QWidget;
    auto* generalLayout = new QVBoxLayout(general_);
    updates_ = new EarlyVersionsSettingsSection(defaults, isUpdateConfigured, build, clock, general_);
    generalLayout->addWidget(updates_);
    generalLayout->addStretch();
    connect(updates_, &EarlyVersionsSettingsSection::labsVisibilityChanged, this, [this] { rebuildTabs(); });
    rebuildTabs();
}

void SettingsWindow::rebuildTabs() {
    const int current = tabs_->currentIndex();
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        if (page != general_)
            page->deleteLater();
    }
    for (auto tab : SettingsTabs::visible(LabsVisibility::isVisible(defaults_, build_))) {
        const auto name = QString::fromLatin1(rawValue(tab).data(), static_cast<int>(rawValue(tab).size()));
        if (tab == SettingsTab::general) {
            tabs_->addTab(general_, tabTitle(tab));
        } else if (tab == SettingsTab::labs) {
            auto* labs = new QWidget;
            labs->setObjectName(name);
            auto* labsLayout = new QVBoxLayout(labs);
            auto* section = new QGroupBox(text(LabsCopy::sectionTitle()), labs);
            auto* rows = new QVBoxLayout(section);
            rows->addWidget(new QLabel(text(LabsCopy::sectionDetail()), section));
            rows->addWidget(new QLabel(text(LabsCopy::empty()), section));
            labsLayout->addWidget(section);
            if (build_ == BuildChannel::release) {
                auto* thisComputer = new QGroupBox(text(LabsCopy::thisMac()), labs);
                auto* turnOffRow = new QVBoxLayout(thisComputer);
                turnOffRow->addWidget(new QLabel(text(LabsCopy::turnOffTitle()), thisComputer));
                turnOffRow->addWidget(new QLabel(text(LabsCopy::turnOffDetail()), thisComputer));
                auto* turnOff = new QPushButton(text(LabsCopy::turnOffButton()), thisComputer);
                turnOff->setObjectName("turnOffLabs");
                turnOff->setAccessibleName(text(LabsCopy::turnOffTitle()));
                connect(turnOff, &QPushButton::clicked, this, [this] {
                    defaults_.setBoolean(LabsVisibility::unlockKey, false);
                    QMetaObject::invokeMethod(this, [this] { rebuildTabs(); }, Qt::QueuedConnection);
                });
                turnOffRow->addWidget(turnOff);
                labsLayout->addWidget(thisComputer);
            }
            labsLayout->addStretch();
            tabs_->addTab(labs, tabTitle(tab));
        } else {
            tabs_->addTab(unbuiltTab(name), tabTitle(tab));
        }
    }
    if (current >= 0 && current < tabs_->count())
        tabs_->setCurrentIndex(current);
}

} // namespace lumivane
