#include "app/LumivaneApp/AppSettings.h"

#include "platform/defaults/UserDefaults.h"

namespace lumivane {

AppSettings::AppSettings(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

std::int64_t AppSettings::completedOnboardingVersion() const {
    return defaults_.integer(onboardingKey).value_or(0);
}

void AppSettings::setCompletedOnboardingVersion(std::int64_t version) {
    defaults_.setInteger(onboardingKey, version);
    emit changed(onboardingKey);
}

std::string AppSettings::appearanceRaw() const {
    return defaults_.string(appearanceKey).value_or("system");
}

void AppSettings::setAppearanceRaw(const std::string& raw) {
    defaults_.setString(appearanceKey, raw);
    emit changed(appearanceKey);
}

bool AppSettings::showsDozuPicture() const {
    return defaults_.boolean(dozuPictureKey).value_or(true);
}

void AppSettings::setShowsDozuPicture(bool shows) {
    defaults_.setBoolean(dozuPictureKey, shows);
    emit changed(dozuPictureKey);
}

std::string AppSettings::dozuStyleRaw() const {
    return defaults_.string(dozuStyleKey).value_or("dozu");
}

void AppSettings::setDozuStyleRaw(const std::string& raw) {
    defaults_.setString(dozuStyleKey, raw);
    emit changed(dozuStyleKey);
}

bool AppSettings::menuCollapsed() const {
    return defaults_.boolean(menuCollapsedKey).value_or(false);
}

void AppSettings::setMenuCollapsed(bool collapsed) {
    defaults_.setBoolean(menuCollapsedKey, collapsed);
    emit changed(menuCollapsedKey);
}

} // namespace lumivane
