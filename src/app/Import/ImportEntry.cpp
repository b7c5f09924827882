#include "app/Import/ImportEntry.h"

#include "app/Model/AppText.h"
#include "core/base/Text.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace lumivane {

const std::vector<std::string>& ImportEntry::importableExtensions() {
    // Comma-separated and plain text, JSON, audio and movies, then the formats named one by one.
    static const std::vector<std::string> extensions{"csv", "txt", "text", "json", "vtt", "srt", "docx", "pdf",
                                                     "md", "markdown", "m4a", "mp3", "wav", "aac", "caf", "mp4",
                                                     "mov", "flac", "ogg", "opus", "m4v", "webm", "mkv"};
    return extensions;
}

std::vector<std::string> ImportEntry::importablePatterns() {
    std::vector<std::string> patterns;
    for (const auto& extension : importableExtensions())
        patterns.push_back("*." + extension);
    return patterns;
}

std::optional<std::filesystem::path> ImportEntry::downloadsDirectory() {
    const char* homeText = std::getenv("HOME");
    if (!homeText || !*homeText)
        return std::nullopt;
    const std::filesystem::path home(homeText);
    const char* configText = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path config = configText && *configText ? std::filesystem::path(configText) : home / ".config";
    std::error_code error;
    std::ifstream dirs(config / "user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        const std::string prefix = "XDG_DOWNLOAD_DIR=\"";
        if (!line.starts_with(prefix) || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.starts_with("$HOME"))
            value = home.string() + value.substr(5);
        if (std::filesystem::is_directory(value, error))
            return std::filesystem::path(value);
    }
    if (std::filesystem::is_directory(home / "Downloads", error))
        return home / "Downloads";
    return std::nullopt;
}

ImportPanelRequest ImportEntry::panelRequest() {
    ImportPanelRequest request;
    request.title = appText("Import meetings from another app");
    request.message = appText("Choose an export (CSV, Markdown, text, VTT, SRT, DOCX, JSON), an audio or video "
                              "recording, or a folder of them. Granola, Otter, Fathom, Fireflies, Zoom and Teams "
                              "can all export.");
    request.prompt = appText("Import");
    request.allowedPatterns = importablePatterns();
    request.startingDirectory = downloadsDirectory();
    return request;
}

std::string ImportEntry::folderBoxText() {
    return appText("Also put them in a folder named after the app");
}

std::string ImportEntry::granolaLine() {
    return appText("Use Granola? Connect it to bring in notes and transcripts.");
}

std::string ImportEntry::granolaButton() {
    return appText("Import from Granola…");
}

} // namespace lumivane
