#pragma once

#include "core/Notes/NoteMarkdownSyntax.h"
#include "core/base/Uuid.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string_view>

namespace lumivane {

class UserDefaults;

// The caret or selection of each note, kept across launches in the user defaults under "noteEditor.cursors"
// as {"<UUID>": [location, length]} in UTF-16 code units. Without defaults it remembers for this run only.
class NoteCursorMemory {
public:
    static constexpr std::string_view key = "noteEditor.cursors";
    static constexpr std::size_t limit = 200;

    explicit NoteCursorMemory(UserDefaults* defaults = nullptr);

    std::optional<NoteTextRange> selection(const Uuid& meetingID) const;
    void remember(NoteTextRange range, const Uuid& meetingID);

private:
    UserDefaults* defaults_;
    std::map<Uuid, NoteTextRange> memory_;
};

} // namespace lumivane
