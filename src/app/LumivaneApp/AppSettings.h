#pragma once

#include <QObject>

#include <cstdint>
#include <string>

namespace lumivane {

class UserDefaults;

// The application's own stored settings: read the default when absent (or of another type), written
// only when assigned. Every write through here announces `changed`, so menus and windows follow.
class AppSettings final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* onboardingKey = "onboarding.completedVersion";
    static constexpr const char* appearanceKey = "appearance.preference";
    static constexpr const char* dozuPictureKey = "appearance.dozuPicture";
    static constexpr const char* dozuStyleKey = "appearance.dozuStyle";
    static constexpr const char* menuCollapsedKey = "leftMenu.collapsed";

    explicit AppSettings(UserDefaults& defaults, QObject* parent = nullptr);

    UserDefaults& defaults() const { return defaults_; }

    std::int64_t completedOnboardingVersion() const;
    void setCompletedOnboardingVersion(std::int64_t version);
    std::string appearanceRaw() const;
    void setAppearanceRaw(const std::string& raw);
    bool showsDozuPicture() const;
    void setShowsDozuPicture(bool shows);
    std::string dozuStyleRaw() const;
    void setDozuStyleRaw(const std::string& raw);
    bool menuCollapsed() const;
    void setMenuCollapsed(bool collapsed);

signals:
    void changed(const QString& key);

private:
    UserDefaults& defaults_;
};

} // namespace lumivane
