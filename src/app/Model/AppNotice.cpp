#include "app/Model/AppNotice.h"

#include <array>
#include <cctype>

namespace lumivane {

AppNotice AppNotice::make(std::string title, std::string message, Kind kind) {
    AppNotice notice;
    notice.title = std::move(title);
    notice.message = std::move(message);
    notice.kind = kind;
    return notice;
}

AppNotice AppNotice::guessingKind(std::string_view englishTitle, std::string message,
                                  const std::function<std::string(std::string_view)>& localize) {
    return make(localize ? localize(englishTitle) : std::string(englishTitle), std::move(message),
                kindGuessedFromEnglishTitle(englishTitle));
}

AppNotice::Kind AppNotice::kindGuessedFromEnglishTitle(std::string_view englishTitle) {
    static constexpr std::array<std::string_view, 10> failureWords = {
        "could not",   "did not", "not saved", "needs attention", "failed",
        "unavailable", "no ",     "cannot",    "delayed",         "error"};
    std::string lowered(englishTitle);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto word : failureWords) {
        if (word == "no ") {
            // "no " as a word of its own ("No multilingual model"), not the end of "piano notes".
            for (std::size_t at = lowered.find(word); at != std::string::npos;
                 at = lowered.find(word, at + 1)) {
                if (at == 0 || !std::isalpha(static_cast<unsigned char>(lowered[at - 1])))
                    return Kind::problem;
            }
            continue;
        }
        if (lowered.find(word) != std::string::npos)
            return Kind::problem;
    }
    return Kind::info;
}

std::string_view rawValue(AppNotice::Kind kind) {
    return kind == AppNotice::Kind::problem ? "problem" : "info";
}

} // namespace lumivane
