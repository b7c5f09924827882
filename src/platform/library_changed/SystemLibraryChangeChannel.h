#pragma once

#include "platform/library_changed/LibraryChangeChannel.h"

#include <filesystem>

namespace lumivane {

// A Unix datagram socket in the user's private runtime folder ($XDG_RUNTIME_DIR/lumivane, 0700).
// The receiver asks the kernel for each sender's credentials and drops datagrams from other users.
class SystemLibraryChangeChannel final : public LibraryChangeChannel {
public:
    // The socket at `socketPath`; the default lies in $XDG_RUNTIME_DIR/lumivane/.
    explicit SystemLibraryChangeChannel(std::filesystem::path socketPath = defaultSocketPath());

    static std::filesystem::path defaultSocketPath();

    void post(std::string_view message) override;
    std::unique_ptr<Listening> listen(Receiver receiver) override;

    static constexpr std::size_t maximumMessageBytes = 256;

private:
    std::filesystem::path socketPath_;
};

} // namespace lumivane
