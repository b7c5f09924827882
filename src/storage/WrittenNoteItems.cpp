#include "storage/WrittenNoteItems.h"

namespace lumivane::storage {

WrittenNoteItems readWrittenNoteItems(const std::string& /*markdown*/) {
    // The note reader that finds checklist items and decisions in a written note is not part of this
    // build yet; until it is, written notes contribute no hub items.
    return {};
}

} // namespace lumivane::storage
