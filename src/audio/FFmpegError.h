#pragma once

#include <stdexcept>
#include <string>

namespace lumivane {

// A failure reported by FFmpeg while opening or decoding a media file, with its AVERROR code.
class FFmpegError : public std::runtime_error {
public:
    FFmpegError(const std::string& action, int code);
    int code() const { return code_; }

private:
    int code_;
};

// Keeps FFmpeg's own console chatter to errors; called before any FFmpeg use of this module.
void quietFFmpegLogging();

} // namespace lumivane
