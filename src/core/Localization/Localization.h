#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lumivane {

// User-facing texts are looked up by their English wording (the message id) in one gettext text
// domain per module. While the language gate is closed every lookup gives the English text. Whether
// the gate is open is asked once per process, at the first lookup, and fixed from then on.

// Installs the question the first lookup asks (the language gate); without one the gate counts as
// closed. Has no effect after the first lookup.
void setLanguageGateQuestion(std::function<bool()> isOpen);

// The translation of `english` in `domain` for the current locale, or `english` itself.
std::string localizedText(const char* domain, std::string_view english);

// The core module's lookup (text domain "lumivane-core").
std::string L(std::string_view english);

} // namespace lumivane

namespace lumivane {
// Fills the "%@" and "%lld" placeholders of a looked-up text, in order, with `arguments`.
std::string formatLocalized(std::string format, std::initializer_list<std::string_view> arguments);
} // namespace lumivane
