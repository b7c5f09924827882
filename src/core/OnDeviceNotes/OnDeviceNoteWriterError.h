#pragma once

#include <stdexcept>
#include <string>

namespace lumivane {

// The on-device writer's own errors, with the messages the user sees.
class OnDeviceNoteWriterError : public std::runtime_error {
public:
    enum class Case { unavailable, emptyTranscript, noChunkSucceeded, modelNotResponding };

    explicit OnDeviceNoteWriterError(Case errorCase);
    Case errorCase() const { return case_; }
    std::string errorDescription() const { return what(); }
    static std::string errorDescription(Case errorCase);

    friend bool operator==(const OnDeviceNoteWriterError& a, const OnDeviceNoteWriterError& b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

} // namespace lumivane
