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

// The note-writing lines also go to the system log, under "<prefix>.app" and the category
// "note-writing"; the prefix is the application's, set at start-up.
enum class SystemLogLevel { normal, error };
using SystemLog = std::function<void(SystemLogLevel, const std::string& subsystem, const std::string& category,
                                     const std::string& line)>;
void setSystemLogPrefix(std::string prefix);
// Replaces the system log (syslog by default); tests hear the lines through it.
void setSystemLog(SystemLog log);
// Writes the line to the system log at `level` and sends it to the sink.
void note(SystemLogLevel level, const std::string& line);

} // namespace ProcessingDiagnostics
} // namespace lumivane
