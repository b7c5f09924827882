#include "audio/AudioFileInspector.h"

#include "audio/CaptureError.h"
#include "audio/FFmpegError.h"
#include "audio/FileOperations.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lumivane {

AudioInspectionError AudioInspectionError::fileNotFound(const std::filesystem::path& url) {
    return {Case::fileNotFound, url, "Audio file not found: " + url.string() + "."};
}
AudioInspectionError AudioInspectionError::unexpectedSampleRate(const std::filesystem::path& url, double sampleRate) {
    return {Case::unexpectedSampleRate, url,
            "Expected 16 kHz audio at " + url.string() + ", found " + shortestDecimalText(sampleRate) + " Hz."};
}
AudioInspectionError AudioInspectionError::unexpectedChannelCount(const std::filesystem::path& url, int channels) {
    return {Case::unexpectedChannelCount, url,
            "Expected mono audio at " + url.string() + ", found " + std::to_string(channels) + " channels."};
}
AudioInspectionError AudioInspectionError::unexpectedEncoding(const std::filesystem::path& url, std::uint32_t bits) {
    return {Case::unexpectedEncoding, url,
            "Expected 16-bit linear PCM audio at " + url.string() + ", found " + std::to_string(bits) +
                " bits per channel or a non-PCM encoding."};
}
AudioInspectionError AudioInspectionError::tooShort(const std::filesystem::path& url, double duration, double minimum) {
    char text[160];
    std::snprintf(text, sizeof text, " is only %.3f seconds; expected at least %.3f.", duration, minimum);
    return {Case::tooShort, url, "Audio at " + url.string() + text};
}

namespace {

struct FormatContext {
    AVFormatContext* context = nullptr;
    ~FormatContext() { avformat_close_input(&context); }
};

bool isLinearPCMCodec(AVCodecID id) {
    if (id < AV_CODEC_ID_FIRST_AUDIO || id >= AV_CODEC_ID_ADPCM_IMA_QT) return false;
    switch (id) {
    case AV_CODEC_ID_PCM_MULAW:
    case AV_CODEC_ID_PCM_ALAW:
    case AV_CODEC_ID_PCM_VIDC:
    case AV_CODEC_ID_PCM_SGA:
    case AV_CODEC_ID_PCM_ZORK: return false;
    default: return true;
    }
}

void validate(const AudioFileReport& report, double minimumDuration) {
    if (!(std::fabs(report.sampleRate - 16000) < 1)) {
        throw AudioInspectionError::unexpectedSampleRate(report.url, report.sampleRate);
    }
    if (report.channelCount != 1) throw AudioInspectionError::unexpectedChannelCount(report.url, report.channelCount);
    if (!report.isLinearPCM || report.bitsPerChannel != 16) {
        throw AudioInspectionError::unexpectedEncoding(report.url, report.bitsPerChannel);
    }
    if (!(minimumDuration <= report.duration) || !std::isfinite(report.duration)) {
        throw AudioInspectionError::tooShort(report.url, report.duration, minimumDuration);
    }
}

} // namespace

AudioFileReport AudioFileInspector::inspect(const std::filesystem::path& url) {
    struct stat info {};
    if (::stat(url.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw AudioInspectionError::fileNotFound(url);
        audiofiles::throwErrno("inspect", url, errno);
    }
    quietFFmpegLogging();
    FormatContext file;
    int status = avformat_open_input(&file.context, url.c_str(), nullptr, nullptr);
    if (status < 0) throw FFmpegError("Could not open " + url.string(), status);
    status = avformat_find_stream_info(file.context, nullptr);
    if (status < 0) throw FFmpegError("Could not read " + url.string(), status);
    const AVStream* stream = nullptr;
    for (unsigned i = 0; i < file.context->nb_streams; ++i) {
        if (file.context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            stream = file.context->streams[i];
            break;
        }
    }
    if (stream == nullptr) throw FFmpegError("No audio in " + url.string(), AVERROR_STREAM_NOT_FOUND);

    const AVCodecParameters* codec = stream->codecpar;
    AudioFileReport report;
    report.url = url;
    report.sampleRate = codec->sample_rate;
    report.channelCount = codec->ch_layout.nb_channels;
    report.isLinearPCM = isLinearPCMCodec(codec->codec_id);
    report.bitsPerChannel = report.isLinearPCM ? static_cast<std::uint32_t>(av_get_bits_per_sample(codec->codec_id)) : 0;
    if (codec->sample_rate > 0) {
        if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0) {
            // PCM containers state their length exactly in sample units.
            report.frameCount = av_rescale_q(stream->duration, stream->time_base, AVRational{1, codec->sample_rate});
        } else if (file.context->duration != AV_NOPTS_VALUE && file.context->duration >= 0) {
            report.frameCount = av_rescale_q(file.context->duration, AVRational{1, AV_TIME_BASE},
                                             AVRational{1, codec->sample_rate});
        }
    }
    report.duration = report.sampleRate > 0 ? static_cast<double>(report.frameCount) / report.sampleRate : 0;
    report.fileSizeBytes = static_cast<std::int64_t>(info.st_size);
    return report;
}

DualChannelAudioReport AudioFileInspector::validateDualChannel(const std::filesystem::path& microphoneURL,
                                                               const std::filesystem::path& systemURL,
                                                               double minimumDuration) {
    DualChannelAudioReport reports{inspect(microphoneURL), inspect(systemURL)};
    validate(reports.microphone, minimumDuration);
    validate(reports.system, minimumDuration);
    return reports;
}

} // namespace lumivane
