#include "audio/AudioConverter.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace lumivane {

namespace {

AVSampleFormat sampleFormatOf(AudioSampleType type, bool planar) {
    switch (type) {
    case AudioSampleType::int16: return planar ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S16;
    case AudioSampleType::int32: return planar ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S32;
    case AudioSampleType::float32: return planar ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
    case AudioSampleType::float64: return planar ? AV_SAMPLE_FMT_DBLP : AV_SAMPLE_FMT_DBL;
    }
    return AV_SAMPLE_FMT_NONE;
}

int wholeRate(double rate) { return static_cast<int>(std::lround(rate)); }

} // namespace

std::unique_ptr<AudioConverter> AudioConverter::make(const AudioFormat& source, const AudioFormat& target) {
    if (wholeRate(source.sampleRate()) < 1 || wholeRate(target.sampleRate()) < 1) return nullptr;
    std::unique_ptr<AudioConverter> converter(new AudioConverter(source, target));
    if (!converter->configure(false)) return nullptr;
    return converter;
}

AudioConverter::~AudioConverter() { swr_free(&context_); }

bool AudioConverter::configure(bool singleInputChannel) {
    swr_free(&context_);
    const int inputChannels = singleInputChannel ? 1 : source_.channelCount();
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    av_channel_layout_default(&inLayout, inputChannels);
    av_channel_layout_default(&outLayout, target_.channelCount());
    const bool inPlanar = !source_.isInterleaved() && !singleInputChannel;
    const bool outPlanar = !target_.isInterleaved();
    const int status = swr_alloc_set_opts2(&context_, &outLayout, sampleFormatOf(target_.sampleType(), outPlanar),
                                           wholeRate(target_.sampleRate()), &inLayout,
                                           sampleFormatOf(source_.sampleType(), inPlanar),
                                           wholeRate(source_.sampleRate()), 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Down-mixes average the channels, so loud stereo never clips in mono.
    if (status >= 0 && context_ != nullptr) av_opt_set_double(context_, "rematrix_maxval", 1.0, 0);
    if (status < 0 || context_ == nullptr || swr_init(context_) < 0) {
        swr_free(&context_);
        return false;
    }
    return true;
}

bool AudioConverter::setChannelMap(const std::vector<int>& map) {
    if (map.size() != 1 || map[0] < 0 || map[0] >= source_.channelCount() || target_.channelCount() != 1) return false;
    if (!configure(true)) return false;
    mappedChannel_ = map[0];
    return true;
}

std::int64_t AudioConverter::convert(const PCMBuffer& input, PCMBuffer& output) {
    if (context_ == nullptr) return -1;
    const int inFrames = static_cast<int>(input.frameLength());
    const std::int64_t room = output.frameCapacity() - output.frameLength();
    if (room <= 0) return 0;

    const std::uint8_t* inPlanes[64] = {};
    if (mappedChannel_ >= 0) {
        const int bytes = source_.bytesPerSample();
        if (source_.isInterleaved()) {
            scratch_.resize(static_cast<std::size_t>(inFrames) * static_cast<std::size_t>(bytes));
            const int stride = source_.bytesPerFrame();
            const std::uint8_t* from = input.plane(0) + static_cast<std::ptrdiff_t>(mappedChannel_) * bytes;
            for (int i = 0; i < inFrames; ++i) {
                std::memcpy(scratch_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(bytes),
                            from + static_cast<std::ptrdiff_t>(i) * stride, static_cast<std::size_t>(bytes));
            }
            inPlanes[0] = scratch_.data();
        } else {
            inPlanes[0] = input.plane(mappedChannel_);
        }
    } else {
        for (int p = 0; p < source_.planeCount(); ++p) inPlanes[p] = input.plane(p);
    }

    std::uint8_t* outPlanes[64] = {};
    const auto offset = static_cast<std::ptrdiff_t>(output.frameLength()) * target_.bytesPerFrame();
    for (int p = 0; p < target_.planeCount(); ++p) outPlanes[p] = output.plane(p) + offset;

    const int produced = swr_convert(context_, outPlanes, static_cast<int>(room), inPlanes, inFrames);
    if (produced < 0) return -1;
    output.setFrameLength(output.frameLength() + produced);
    return produced;
}

} // namespace lumivane
