#pragma once

#include "platform/library_changed/LibraryChangeChannel.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumivane {

// A channel inside one process, for tests: post() delivers synchronously to every listener and
// records what was sent.
class InMemoryLibraryChangeChannel final : public LibraryChangeChannel {
public:
    void post(std::string_view message) override;
    std::unique_ptr<Listening> listen(Receiver receiver) override;
    std::vector<std::string> posted() const;

private:
    struct Shared {
        std::mutex mutex;
        std::vector<std::pair<int, Receiver>> receivers;
        std::vector<std::string> posted;
        int nextID = 0;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

} // namespace lumivane
