#pragma once

#include "app/LumivaneApp/MenuEntry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

enum class FeatureMenuPlace { file, edit, note, view, window, help };

// A key of a feature command, with the Mac-style modifier flags the feature registry stores.
struct FeatureShortcut {
    std::string key;
    bool command = false;
    bool option = false;
    bool shift = false;
    bool control = false;
    bool operator==(const FeatureShortcut&) const = default;
};

// A command an early feature adds to a menu.
struct FeatureCommand {
    std::string id;
    std::string title;
    FeatureMenuPlace place = FeatureMenuPlace::edit;
    std::optional<FeatureShortcut> shortcut;
    std::string feature;
    bool operator==(const FeatureCommand&) const = default;
};

// Command maps to Ctrl, Option to Alt and Control to Meta on a Linux keyboard.
std::string shortcutText(const FeatureShortcut& shortcut);

namespace MacFeatureMenuItems {
// One entry per command of `place`, in the given order.
std::vector<MenuEntry> entries(FeatureMenuPlace place, const std::vector<FeatureCommand>& available,
                               const std::function<void(const FeatureCommand&)>& perform);
} // namespace MacFeatureMenuItems

namespace MacFeatureActions {
inline constexpr const char* voiceStartCommandID = "voice.start";

struct Voice {
    std::function<bool()> mayRun;
    std::function<void()> startHandsFree;
    // Posts the not-ready notice, given whether Voice is on in its preferences.
    std::function<void()> noticeNotReady;
};

void perform(const FeatureCommand& command, const Voice& voice,
             const std::function<void(const std::string& line, const std::string& category)>& log);
} // namespace MacFeatureActions

} // namespace lumivane
