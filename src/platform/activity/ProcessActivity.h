#pragma once

#include <memory>
#include <string>

namespace lumivane {

// Work the user started and is waiting for (writing a meeting's note): while an activity is open the
// computer should not idle or suspend to sleep. Begun and ended from any thread.
class ProcessActivity {
public:
    // An open activity; destroying it ends the activity.
    class Token {
    public:
        virtual ~Token() = default;
    };

    virtual ~ProcessActivity() = default;

    // Never fails: when the system cannot hold the computer awake, the work goes on without it.
    virtual std::unique_ptr<Token> begin(const std::string& reason) = 0;
};

} // namespace lumivane
