#pragma once

#include "core/Models/TranscriptDocument.h"
#include "core/Processing/NoteGenerators.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Rules about a meeting's title: which titles the program made up, whether a proposed title is fit to
// show, and a title guessed from transcript text without a model.
namespace MeetingTitle {

inline constexpr std::size_t maximumTitleInputCharacters = 3000;

// A placeholder the program made up ("Untitled", "Meeting · 3 Dec").
bool isAutomatic(std::string_view title);
// A title a rewritten note may replace.
bool isRewriteable(std::string_view title);
// A title that only names the user's marked moments.
bool isMarkTitle(std::string_view title);
// The cleaned candidate, or nothing when it is not fit to be a title.
std::optional<std::string> usable(const std::optional<std::string>& candidate);
std::string applying(const std::optional<std::string>& candidate, std::string_view current);
std::string applyingRewrite(const std::optional<std::string>& candidate, std::string_view current);
// A title from the most salient phrases of a transcript; nothing for blank text.
std::optional<std::string> heuristic(std::string_view transcriptText);

struct DiagnosticOutcome {
    enum class Kind { failed, modelTitle, noTitle };
    Kind kind = Kind::noTitle;
    std::string failureCategory; // for `failed`
    bool operator==(const DiagnosticOutcome&) const = default;
};

// A process-wide observer of title outcomes; empty unless someone installs one.
void setDiagnostics(std::function<void(const DiagnosticOutcome&)> observer);

// The writer's title when usable, else the generator's answer for the first 3000 characters of the
// speech-only transcript; nothing for a transcript without speech. Generator failures are reported
// and absorbed; a cancellation is reported and rethrown as CancellationError.
std::optional<std::string> resolve(const std::optional<std::string>& writerTitle, const TranscriptDocument& transcript,
                                   const std::optional<std::string>& noteLanguage, const TitleGenerator& generate,
                                   std::stop_token stop = {}, const FailureClassifier& classify = {});

} // namespace MeetingTitle
} // namespace lumivane
