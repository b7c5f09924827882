#include "app/Labs/MacFeatureMenuItems.h"

namespace lumivane {

std::string shortcutText(const FeatureShortcut& shortcut) {
    std::string text;
    if (shortcut.command)
        text += "Ctrl+";
    if (shortcut.control)
        text += "Meta+";
    if (shortcut.option)
        text += "Alt+";
    if (shortcut.shift)
        text += "Shift+";
    std::string key = shortcut.key;
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z')
        key[0] = static_cast<char>(key[0] - 'a' + 'A');
    return text + key;
}

namespace MacFeatureMenuItems {

std::vector<MenuEntry> entries(FeatureMenuPlace place, const std::vector<FeatureCommand>& available,
                               const std::function<void(const FeatureCommand&)>& perform) {
    std::vector<MenuEntry> result;
    for (const auto& command : available) {
        if (command.place != place)
            continue;
        MenuEntry entry;
        entry.id = "feature." + command.id;
        entry.title = command.title;
        if (command.shortcut)
            entry.shortcut = shortcutText(*command.shortcut);
        entry.perform = [perform, command] {
            if (perform)
                perform(command);
        };
        result.push_back(std::move(entry));
    }
    return result;
}

} // namespace MacFeatureMenuItems

namespace MacFeatureActions {

void perform(const FeatureCommand& command, const Voice& voice,
             const std::function<void(const std::string& line, const std::string& category)>& log) {
    if (command.id != voiceStartCommandID) {
        if (log)
            log("No action for the feature command " + command.id, "labs");
        return;
    }
    if (voice.mayRun && voice.mayRun()) {
        if (voice.startHandsFree)
            voice.startHandsFree();
        return;
    }
    if (voice.noticeNotReady)
        voice.noticeNotReady();
}

} // namespace MacFeatureActions
} // namespace lumivane
