#include "platform/library_changed/LibraryChangeNotification.h"

namespace lumivane {

void LibraryChangeNotification::post(LibraryChangeChannel& channel, const Uuid& meetingID) {
    channel.post(meetingID.uuidString());
}

LibraryChangeObserver::LibraryChangeObserver(LibraryChangeChannel& channel, MainExecutor& main,
                                             std::function<void(const Uuid&)> onChange) {
    token_ = channel.listen([&main, onChange = std::move(onChange)](const std::string& message) {
        const auto id = Uuid::parse(message);
        if (!id) return;
        main.post([onChange, meetingID = *id] { onChange(meetingID); });
    });
}

LibraryChangeObserver::~LibraryChangeObserver() = default;

} // namespace lumivane
