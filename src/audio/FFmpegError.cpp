#include "audio/FFmpegError.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace lumivane {

namespace {
std::string describe(const std::string& action, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return action + ": " + text;
}
} // namespace

FFmpegError::FFmpegError(const std::string& action, int code) : std::runtime_error(describe(action, code)), code_(code) {}

void quietFFmpegLogging() {
    static const bool done = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)done;
}

} // namespace lumivane
