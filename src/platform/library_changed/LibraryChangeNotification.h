#pragma once

#include "core/base/Uuid.h"
#include "core/concurrency/Executor.h"
#include "platform/library_changed/LibraryChangeChannel.h"

#include <functional>
#include <memory>

namespace lumivane {

// The MCP server's notice to the application that it changed a meeting: the meeting identifier's
// canonical (upper-case) text, nothing else.
struct LibraryChangeNotification {
    static void post(LibraryChangeChannel& channel, const Uuid& meetingID);
};

// The application's one listener for its whole life: calls `onChange` on the main executor with the
// meeting named by each notice; a notice that is not a meeting identifier is ignored.
class LibraryChangeObserver {
public:
    LibraryChangeObserver(LibraryChangeChannel& channel, MainExecutor& main, std::function<void(const Uuid&)> onChange);
    ~LibraryChangeObserver();
    LibraryChangeObserver(const LibraryChangeObserver&) = delete;
    LibraryChangeObserver& operator=(const LibraryChangeObserver&) = delete;

private:
    std::unique_ptr<LibraryChangeChannel::Listening> token_;
};

} // namespace lumivane
