#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace lumivane {

// Why the offline diarizer could not prepare; callers fall back to the voice-split diarizer.
class OfflineSpeakerDiarizerError : public std::runtime_error {
public:
    enum class Case { modelsMissing, pldaParametersUnreadable };

    static OfflineSpeakerDiarizerError modelsMissing(std::vector<std::string> items) {
        return OfflineSpeakerDiarizerError(Case::modelsMissing, std::move(items));
    }
    static OfflineSpeakerDiarizerError pldaParametersUnreadable() {
        return OfflineSpeakerDiarizerError(Case::pldaParametersUnreadable, {});
    }

    Case errorCase() const { return case_; }
    const std::vector<std::string>& missing() const { return missing_; }

    friend bool operator==(const OfflineSpeakerDiarizerError& a, const OfflineSpeakerDiarizerError& b) {
        return a.case_ == b.case_ && a.missing_ == b.missing_;
    }

private:
    OfflineSpeakerDiarizerError(Case value, std::vector<std::string> missing)
        : std::runtime_error(value == Case::modelsMissing ? "modelsMissing" : "pldaParametersUnreadable"),
          case_(value), missing_(std::move(missing)) {}
    Case case_;
    std::vector<std::string> missing_;
};

} // namespace lumivane
