#pragma once

#include <functional>
#include <string>

namespace lumivane {

// The process-wide, optional sink of the pipeline's diagnostic lines, set once by the application at
// start-up. Lines never carry an error's own text.
namespace ProcessingDiagnostics {

void setSink(std::function<void(const std::string&)> sink);
bool isSet();
// Sends the line when a sink is set.
void send(const std::string& line);

} // namespace ProcessingDiagnostics
} // namespace lumivane
