#pragma once

#include "core/base/RawValue.h"

#include <optional>
#include <string_view>

namespace lumivane {

// How long a model-written note should be.
enum class NoteStyle { standard, shorter };

std::string_view rawValue(NoteStyle style);
template <>
std::optional<NoteStyle> fromRaw<NoteStyle>(std::string_view raw);

} // namespace lumivane
