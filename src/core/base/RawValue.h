#pragma once

#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>

namespace lumivane {

// Enumerations stored as text: each declares `std::string_view rawValue(E)` beside itself and
// specialises `fromRaw<E>`, an exact, case-sensitive match that gives nullopt for any other text.
template <typename E>
std::optional<E> fromRaw(std::string_view raw);

// The member of `all` whose raw value is `raw`; the usual body of a `fromRaw`.
template <typename Range>
auto fromRawAmong(const Range& all, std::string_view raw) -> std::optional<std::decay_t<decltype(*std::begin(all))>> {
    for (const auto& value : all) {
        if (rawValue(value) == raw) return value;
    }
    return std::nullopt;
}

} // namespace lumivane
