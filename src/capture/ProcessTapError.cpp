#include "capture/ProcessTapError.h"

namespace lumivane {

namespace {

struct Texts {
    const char* description;
    const char* code;
};

Texts texts(ProcessTapError::Case value) {
    using Case = ProcessTapError::Case;
    switch (value) {
    case Case::tapCreationFailed: return {"The sound server could not create the call audio tap (error ", "tapCreate:"};
    case Case::tapFormatUnavailable:
        return {"The sound server could not read the call audio tap format (error ", "tapFormat:"};
    case Case::noDefaultOutputDevice: return {"The sound server reported no default output device (error ", "noOutput:"};
    case Case::aggregateDeviceCreationFailed:
        return {"The sound server could not create the private call audio device (error ", "aggregate:"};
    case Case::ioProcCreationFailed:
        return {"The sound server could not attach to the private call audio device (error ", "ioProc:"};
    case Case::deviceStartFailed:
        return {"The sound server could not start the private call audio device (error ", "start:"};
    case Case::rebuildFailed: return {"The sound server could not follow the new output device (error ", "rebuild:"};
    case Case::unsupportedTapFormat:
        return {"The call audio tap delivered an audio format Lumivane cannot convert.", "tapFormat:unsupported"};
    case Case::noAudioDelivered: return {"The call audio tap stopped delivering audio.", "silentTap"};
    }
    return {"", ""};
}

bool carriesStatus(ProcessTapError::Case value) {
    return value != ProcessTapError::Case::unsupportedTapFormat && value != ProcessTapError::Case::noAudioDelivered;
}

} // namespace

ProcessTapError::ProcessTapError(Case value, std::int32_t status)
    : std::runtime_error(description(value, status)), case_(value), status_(carriesStatus(value) ? status : 0) {}

std::string ProcessTapError::description(Case value, std::int32_t status) {
    const auto text = texts(value);
    if (!carriesStatus(value)) return text.description;
    return std::string(text.description) + std::to_string(status) + ").";
}

std::string ProcessTapError::logCode() const {
    const auto text = texts(case_);
    if (!carriesStatus(case_)) return text.code;
    return std::string(text.code) + std::to_string(status_);
}

} // namespace lumivane
