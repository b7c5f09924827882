#pragma once

#include <exception>
#include <string>

namespace lumivane {

// The text of a caught error: its what(), or "Unknown error" for anything that is not a std::exception.
inline std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace lumivane
