#include "core/Localization/Localization.h"

#include "core/Localization/LocalizedFormat.h"

#include <libintl.h>

#include <algorithm>
#include <mutex>

namespace lumivane {
namespace {

std::mutex& gateMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<bool()>& gateQuestion() {
    static std::function<bool()> question;
    return question;
}

bool gateIsOpen() {
    static const bool open = [] {
        std::lock_guard lock(gateMutex());
        return gateQuestion() ? gateQuestion()() : false;
    }();
    return open;
}

} // namespace

void setLanguageGateQuestion(std::function<bool()> isOpen) {
    std::lock_guard lock(gateMutex());
    gateQuestion() = std::move(isOpen);
}

std::string localizedText(const char* domain, std::string_view english) {
    const std::string key(english);
    if (!gateIsOpen() || key.empty()) return key;
    return ::dgettext(domain, key.c_str());
}

std::string L(std::string_view english) { return localizedText("lumivane-core", english); }

} // namespace lumivane

namespace lumivane {

std::string formatLocalized(std::string format, std::initializer_list<std::string_view> arguments) {
    std::vector<TextArgument> texts;
    texts.reserve(arguments.size());
    for (const auto argument : arguments) texts.emplace_back(std::string(argument));
    return fillPlaces(format, texts);
}

} // namespace lumivane
