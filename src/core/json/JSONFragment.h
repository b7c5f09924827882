#pragma once

#include <nlohmann/json.hpp>

namespace lumivane {

// Any JSON value, read and written back as the same value: the members a record does not know.
using JSONFragment = nlohmann::json;

} // namespace lumivane
