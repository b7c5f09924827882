#pragma once
#include <string>
#include <vector>

namespace lumivane {

// The lumivane-mcp process: builds the library view and the server over $XDG_DATA_HOME/lumivane and
// serves one line of standard input at a time until it ends. Standard error only ever carries
// `failureLine`. Returns the exit status, which is always 0.
struct LumivaneMCP {
    static constexpr const char* failureLine = "lumivane-mcp: local server stopped because an I/O operation failed.\n";
    static int main(const std::vector<std::string>& arguments, int input, int output, int error);
};

} // namespace lumivane
