#pragma once

#include "core/Localization/Localization.h"

#include <stdexcept>
#include <string>

namespace lumivane {

// Raised by the processing pipeline when a whole recording yields no speech.
class TranscriptionError : public std::runtime_error {
public:
    enum class Case { noSpeechRecognised };

    explicit TranscriptionError(Case value = Case::noSpeechRecognised)
        : std::runtime_error(description(value)), case_(value) {}

    Case errorCase() const { return case_; }
    static std::string description(Case) {
        return L("No speech was recognized in this recording. Check the recording and try again.");
    }

    friend bool operator==(const TranscriptionError& a, const TranscriptionError& b) { return a.case_ == b.case_; }

private:
    Case case_;
};

} // namespace lumivane
