#pragma once

#include <stdexcept>
#include <string>

namespace lumivane {

// The call-audio tap could not be used; the code says why (a tap log code, or "notAllowed").
class CallAudioCaptureError : public std::runtime_error {
public:
    enum class Case { tapUnavailable };

    static CallAudioCaptureError tapUnavailable(std::string code) { return CallAudioCaptureError(std::move(code)); }

    Case errorCase() const { return Case::tapUnavailable; }
    const std::string& code() const { return code_; }
    friend bool operator==(const CallAudioCaptureError& a, const CallAudioCaptureError& b) { return a.code_ == b.code_; }

private:
    explicit CallAudioCaptureError(std::string code)
        : std::runtime_error("Call audio without screen recording is not available right now."), code_(std::move(code)) {}
    std::string code_;
};

// The short code of any capture error for diagnostics logs: a tap error's own code, a call-audio error's
// code, otherwise the error's domain and number joined by ":".
std::string captureLogCode(std::exception_ptr error);

} // namespace lumivane
