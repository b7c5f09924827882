#pragma once

#include "core/KeepOnDevice/KeepDevice.h"

#include <optional>
#include <string>

namespace lumivane {

// The sentences a plan answers with when it has nothing to send, worded for the device the person uses.
struct AIPlanWords {
    KeepDevice keepDevice = KeepDevice::mac;

    explicit AIPlanWords(KeepDevice device) : keepDevice(device) {}
    static const AIPlanWords& mac();
    static const AIPlanWords& iPhone();

    // Looked up once, on first use.
    static const std::string& nothingToReadMeeting();
    static const std::string& nothingToReadMany();
    static const std::string& nothingHeardYet();
    static const std::string& openTodosNothing();
    static const std::string& emptyFolder();
    static const std::string& folderNothingMatched();
    static const std::string& noPeopleMeetings();
    static const std::string& peopleNothingMatched();

    // Looked up on every call.
    std::string playbookEverythingKept() const;
    std::string folderEverythingKept() const;
    std::string folderKeptLine() const;
    std::string peopleEverythingKept() const;
    std::string device() const;
    // Nothing below one meeting.
    std::optional<std::string> keptOutLine(long long count) const;

    bool operator==(const AIPlanWords&) const = default;
};

} // namespace lumivane
