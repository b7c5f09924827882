#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace lumivane {

// Asks a model for a title of the given transcript text in the note language; nothing when it has none.
// Throws CancellationError when `stop` is requested, any other error when the model fails.
using TitleGenerator = std::function<std::optional<std::string>(
    const std::string& text, const std::optional<std::string>& noteLanguage, std::stop_token stop)>;

// Names the failure category of a note writer's error for diagnostics ("cancelled", "contextOverflow",
// "other" ...). The on-device writer supplies its classification; without one every failure is "other"
// and a cancellation "cancelled".
using FailureClassifier = std::function<std::string(std::exception_ptr)>;

} // namespace lumivane
