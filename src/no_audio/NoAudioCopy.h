#pragma once

#include "no_audio/NoAudioVocabulary.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The kind of device that shows the notice. A remote watch speaks of the phone by name.
enum class NoAudioFamily { desktop, phone, watch, watchRemote };

enum class NoAudioAction { switchMicrophone, openSettings, keepRecording };

std::string_view rawValue(NoAudioFamily family);
std::string_view rawValue(NoAudioAction action);
std::optional<NoAudioFamily> noAudioFamilyFromRaw(std::string_view raw);
std::optional<NoAudioAction> noAudioActionFromRaw(std::string_view raw);

inline constexpr std::array<NoAudioFamily, 4> allNoAudioFamilies{
    NoAudioFamily::desktop, NoAudioFamily::phone, NoAudioFamily::watch, NoAudioFamily::watchRemote};
inline constexpr std::array<NoAudioAction, 3> allNoAudioActions{
    NoAudioAction::switchMicrophone, NoAudioAction::openSettings, NoAudioAction::keepRecording};

// Every English word, symbol and action of the no-audio notice.
struct NoAudioCopy {
    NoAudioCopy() = delete;

    // The phone's name carried by the translated texts.
    static constexpr std::string_view applePhoneName = "phone";
    static constexpr std::string_view watchHaptic = "notification";

    // The line for a cause on a family, "{phone}" replaced by `phoneName`; none where the family shows no
    // line.
    static std::optional<std::string> line(NoAudioCause cause, NoAudioFamily family,
                                           std::string_view phoneName);
    static std::vector<NoAudioAction> actions(NoAudioCause cause, NoAudioFamily family);
    static std::string label(NoAudioAction action, NoAudioCause cause, NoAudioFamily family);
    static std::string systemImage(NoAudioCause cause);
    // Where in the settings the user fixes the cause.
    static std::string macSettingsPath(NoAudioCause cause);

    // The English text with its "{phone}" placeholder, as the translated texts use it as their key.
    static std::optional<std::string_view> lineTemplate(NoAudioCause cause, NoAudioFamily family);
};

} // namespace lumivane
