#include "mcp/LumivaneMCP.h"

#include <csignal>

int main(int argc, char** argv) {
    // A reader that went away must surface as a failed write, not end the process by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    return lumivane::LumivaneMCP::main(std::vector<std::string>(argv, argv + argc), 0, 1, 2);
}
