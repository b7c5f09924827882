#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// A 128-bit identifier. Written upper-case ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), read in either case.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A random version-4 identifier from the system's secure generator.
    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);

    const Bytes& bytes() const { return bytes_; }
    std::string uuidString() const;  // upper-case
    std::string lowercased() const;
    bool isNil() const;

    auto operator<=>(const Uuid&) const = default;

private:
    Bytes bytes_{};
};

} // namespace lumivane

template <>
struct std::hash<lumivane::Uuid> {
    std::size_t operator()(const lumivane::Uuid& uuid) const noexcept;
};
