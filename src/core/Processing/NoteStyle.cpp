#include "core/Processing/NoteStyle.h"

#include "core/base/RawValue.h"

namespace lumivane {

std::string_view rawValue(NoteStyle style) { return style == NoteStyle::shorter ? "shorter" : "standard"; }

template <>
std::optional<NoteStyle> fromRaw<NoteStyle>(std::string_view raw) {
    if (raw == "standard") return NoteStyle::standard;
    if (raw == "shorter") return NoteStyle::shorter;
    return std::nullopt;
}

} // namespace lumivane
