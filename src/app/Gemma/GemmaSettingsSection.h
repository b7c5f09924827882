#pragma once

#include "core/Gemma/GemmaController.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QProgressBar;

namespace lumivane {

// The local model's section of the Settings window's writing tab: what the model does, how far its
// download has got or what went wrong, and the actions that make sense now. Shows nothing on a
// computer that is not offered the local model.
class GemmaSettingsSection : public QWidget {
    Q_OBJECT

public:
    explicit GemmaSettingsSection(GemmaController& gemma, QWidget* parent = nullptr);
    ~GemmaSettingsSection() override;

    QLabel* statusLine() const { return detail_; }
    QProgressBar* progressBar() const { return progress_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    GemmaController& gemma_;
    QLabel* detail_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

} // namespace lumivane
