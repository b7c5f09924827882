#pragma once

#include "core/base/Uuid.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The kinds of needs-you card a notice can become; the needs-you board gives them meaning.
enum class NeedsYouKind { problem, attention, permission, recovery, decision };

// A notice shown in the main window and recorded by the notice centre. Identity is `id` alone: two
// notices with equal texts are two notices.
struct AppNotice {
    enum class Kind { info, problem };

    struct Action {
        std::string label;
        std::function<void()> perform;
    };

    Uuid id = Uuid::random();
    std::string title;
    std::string message;
    Kind kind = Kind::info;
    std::optional<Action> action;
    std::optional<Uuid> meetingID;
    bool needsAction = false;
    std::optional<NeedsYouKind> needsYouKind;
    std::optional<std::string> noticeKey;

    // A notice whose kind the poster states. Every notice the application raises itself says its kind
    // where it is posted.
    static AppNotice make(std::string title, std::string message, Kind kind);

    // A notice whose poster did not state a kind: the kind is guessed from the English title (the
    // message id, never its translation), so the guess does not change with the language. Only for
    // posters that cannot know the kind; `englishTitle` is looked up for display.
    static AppNotice guessingKind(std::string_view englishTitle, std::string message,
                                  const std::function<std::string(std::string_view)>& localize);

    // `problem` when the lower-cased English text holds one of the failure words, else `info`.
    static Kind kindGuessedFromEnglishTitle(std::string_view englishTitle);
};

std::string_view rawValue(AppNotice::Kind kind);

} // namespace lumivane
