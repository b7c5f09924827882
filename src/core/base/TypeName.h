#pragma once

#include <exception>
#include <string>

namespace lumivane {

// The namespace-qualified name of an error's dynamic type ("lumivane::FileError"), as diagnostics lines
// name a failure without its message, which may hold private content.
std::string qualifiedTypeName(const std::exception& error);

} // namespace lumivane
