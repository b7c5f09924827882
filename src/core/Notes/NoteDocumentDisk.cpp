#include "core/Notes/NoteDocumentDisk.h"

#include "core/Notes/NoteConflictCopyName.h"
#include "core/base/AtomicFile.h"
#include "core/base/Text.h"

#include <chrono>
#include <stdexcept>

namespace lumivane {

namespace {

Instant wallClockNow()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Instant::fromSecondsSince1970(std::chrono::duration<double>(since).count());
}

void writePlain(std::string_view text, const std::filesystem::path& url)
{
    // Keep the permissions a note file already has; a new one is private.
    std::error_code error;
    const auto status = std::filesystem::status(url, error);
    const mode_t mode = !error && std::filesystem::exists(status) ? static_cast<mode_t>(status.permissions()) & 0777 : 0600;
    writeFileAtomically(url, text, mode);
}

} // namespace

NoteDocumentDisk NoteDocumentDisk::plainFiles(std::string node)
{
    NoteDocumentDisk disk;
    disk.read = [](const std::filesystem::path& url) -> std::optional<std::string> {
        auto text = readRegularFile(url);
        if (text && !isValidUTF8(*text)) {
            throw std::runtime_error("The note is not UTF-8 text.");
        }
        return text;
    };
    disk.write = writePlain;
    disk.writeConflictCopy = [node](std::string_view text, const std::filesystem::path& note,
                                    const std::optional<std::filesystem::path>& existingCopy) {
        const auto target = existingCopy ? *existingCopy : NoteConflictCopyName::url(note, node, wallClockNow());
        writePlain(text, target);
        return target;
    };
    disk.removeConflictCopy = [](const std::filesystem::path& url) {
        std::error_code ignored;
        std::filesystem::remove(url, ignored);
    };
    return disk;
}

} // namespace lumivane
