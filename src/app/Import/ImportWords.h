#pragma once

#include "app/Import/ImportTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The import source name of meetings that came from Granola.
struct GranolaImport {
    static constexpr const char* sourceName = "Granola";
};

// How an import source is named on tags and in summaries.
struct ImportedSourceTag {
    // Trimmed; none when empty; "an audio file" for the audio-file source.
    static std::optional<std::string> displayName(std::string_view source);
    // "From <name>", "From an audio file"; none without a display name.
    static std::optional<std::string> tag(std::string_view source);
};

// The texts of imports.
struct ImportWords {
    static std::string folderName(std::string_view source);
    static std::string showImported();
    static std::string summaryLine(const ImportReport& report);
};

} // namespace lumivane
