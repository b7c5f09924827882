#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Standard Base64 ("+", "/", "=" padding).
std::string base64Encoded(std::string_view bytes);
// Nothing unless `text` is canonical standard Base64: padded to a multiple of four, no whitespace,
// unused bits zero (so encoding the result again gives `text`).
std::optional<std::string> base64Decoded(std::string_view text);

} // namespace lumivane
