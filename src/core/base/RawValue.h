#pragma once

#include <optional>
#include <string_view>

namespace lumivane {

// Enumerations stored as text: each declares `std::string_view rawValue(E)` beside itself and
// specialises `fromRaw<E>`, an exact, case-sensitive match that gives nullopt for any other text.
template <typename E>
std::optional<E> fromRaw(std::string_view raw);

} // namespace lumivane
