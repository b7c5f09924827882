#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lumivane {

// Carries one short text from one process of this user to another: the MCP server tells the
// application which meeting it changed. Only messages sent by the same user are delivered.
class LibraryChangeChannel {
public:
    using Receiver = std::function<void(const std::string& message)>;

    virtual ~LibraryChangeChannel() = default;

    // Sends `message`; nobody listening is not an error. Never throws.
    virtual void post(std::string_view message) = 0;

    // Starts delivering messages to `receiver` on a thread of the channel's own until the returned
    // handle goes away. Throws FileError when the channel cannot be opened.
    class Listening {
    public:
        virtual ~Listening() = default;
    };
    virtual std::unique_ptr<Listening> listen(Receiver receiver) = 0;
};

} // namespace lumivane
