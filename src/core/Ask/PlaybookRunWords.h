#pragma once

#include "core/KeepOnDevice/KeepDevice.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace lumivane {

// The one error the playbook runner raises itself: a run that is to use the user's AI key found none.
class PlaybookRunError : public std::runtime_error {
public:
    enum class Case { noKey };
    explicit PlaybookRunError(Case which = Case::noKey);
    Case which() const { return case_; }
    const std::string& errorDescription() const { return description_; }
    bool operator==(const PlaybookRunError&) const { return true; }

private:
    Case case_;
    std::string description_;
};

// What a playbook run or an Ask shows when it cannot run, or when the AI on the device fails.
struct PlaybookRunWords {
    static const std::string& nothingToReadMeeting();
    static const std::string& nothingToReadMany();
    static const std::string& nothingHeardYet();
    static const std::string& openTodosNothing();
    static std::string everythingKept(KeepDevice device);
    // "Could not run " followed by the playbook's name.
    static std::string couldNotRun(const std::string& name);
    // A sentence per case for the on-device model's errors; any other error's own description.
    static std::string onDeviceError(std::exception_ptr error, KeepDevice device);
};

} // namespace lumivane
