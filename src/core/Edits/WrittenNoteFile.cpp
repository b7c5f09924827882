#include "core/Edits/WrittenNoteFile.h"

namespace lumivane {

std::string_view rawValue(WrittenNoteFile file)
{
    return file == WrittenNoteFile::summary ? "smart-summary.md" : "enhanced.md";
}

template <>
std::optional<WrittenNoteFile> fromRaw<WrittenNoteFile>(std::string_view raw)
{
    for (auto file : allWrittenNoteFiles) {
        if (rawValue(file) == raw) {
            return file;
        }
    }
    return std::nullopt;
}

std::filesystem::path writtenNoteURL(WrittenNoteFile file, const MeetingArtifacts& artifacts)
{
    return artifacts.directory() / rawValue(file);
}

std::filesystem::path writtenNotePreviousURL(WrittenNoteFile file, const MeetingArtifacts& artifacts)
{
    return artifacts.directory() / (file == WrittenNoteFile::summary ? "smart-summary.previous.md" : "enhanced.previous.md");
}

std::optional<WrittenNoteFile> writtenNoteFile(const std::filesystem::path& url)
{
    return fromRaw<WrittenNoteFile>(url.filename().string());
}

} // namespace lumivane
