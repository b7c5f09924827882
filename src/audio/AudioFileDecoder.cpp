#include "audio/AudioFileDecoder.h"

#include "audio/FFmpegError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace lumivane {

namespace {

constexpr std::int64_t kUnknown = std::numeric_limits<std::int64_t>::min();

struct StreamDecoder {
    int index = -1;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    std::vector<float> pending; // interleaved output-rate samples not yet handed out
    std::size_t consumed = 0;   // samples of `pending` already handed out
    std::int64_t startFrame = kUnknown; // output frame index of pending[consumed]
    bool finished = false;

    ~StreamDecoder() {
        swr_free(&resampler);
        avcodec_free_context(&codec);
    }
};

} // namespace

struct AudioFileDecoder::State {
    AudioFormat output;
    AVFormatContext* format = nullptr;
    std::vector<std::unique_ptr<StreamDecoder>> decoders;
    int audioStreams = 0;
    std::int64_t position = 0; // output frames handed out
    std::int64_t origin = 0;   // earliest start time of the read streams, in AV_TIME_BASE units
    bool endOfFile = false;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    explicit State(const AudioFormat& format) : output(format) {}
    ~State() {
        decoders.clear();
        av_packet_free(&packet);
        av_frame_free(&frame);
        avformat_close_input(&format);
    }

    int channels() const { return output.channelCount(); }

    void appendConverted(StreamDecoder& decoder, const AVFrame* input) {
        const int outRate = static_cast<int>(std::lround(output.sampleRate()));
        const int inRate = decoder.codec->sample_rate;
        const std::int64_t delay = swr_get_delay(decoder.resampler, inRate);
        const int inFrames = input ? input->nb_samples : 0;
        const int capacity = static_cast<int>(av_rescale_rnd(delay + inFrames, outRate, inRate, AV_ROUND_UP)) + 32;
        const std::size_t before = decoder.pending.size();
        decoder.pending.resize(before + static_cast<std::size_t>(capacity) * static_cast<std::size_t>(channels()));
        auto* out = reinterpret_cast<std::uint8_t*>(decoder.pending.data() + before);
        const int produced = swr_convert(decoder.resampler, &out, capacity,
                                         input ? const_cast<const std::uint8_t**>(input->extended_data) : nullptr, inFrames);
        if (produced < 0) throw FFmpegError("Could not convert audio", produced);
        decoder.pending.resize(before + static_cast<std::size_t>(produced) * static_cast<std::size_t>(channels()));

        if (decoder.startFrame == kUnknown) {
            decoder.startFrame = 0;
            if (decoders.size() > 1 && input != nullptr && input->best_effort_timestamp != AV_NOPTS_VALUE) {
                const std::int64_t at = av_rescale_q(input->best_effort_timestamp, decoder.stream->time_base,
                                                     AVRational{1, AV_TIME_BASE});
                decoder.startFrame = std::max<std::int64_t>(
                    0, av_rescale(at - origin, outRate, AV_TIME_BASE));
            }
        }
    }

    void receiveFrames(StreamDecoder& decoder) {
        while (true) {
            const int status = avcodec_receive_frame(decoder.codec, frame);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
            if (status < 0) throw FFmpegError("Could not decode audio", status);
            appendConverted(decoder, frame);
            av_frame_unref(frame);
        }
    }

    // Reads one more packet; at the end of the file drains every decoder and resampler.
    void pump() {
        const int status = av_read_frame(format, packet);
        if (status == AVERROR_EOF) {
            endOfFile = true;
            for (auto& decoder : decoders) {
                if (avcodec_send_packet(decoder->codec, nullptr) >= 0) receiveFrames(*decoder);
                if (decoder->startFrame == kUnknown) decoder->startFrame = 0;
                appendConverted(*decoder, nullptr);
                decoder->finished = true;
            }
            return;
        }
        if (status < 0) throw FFmpegError("Could not read audio", status);
        for (auto& decoder : decoders) {
            if (decoder->index != packet->stream_index) continue;
            const int sent = avcodec_send_packet(decoder->codec, packet);
            // A damaged packet is skipped, as players do; the rest of the file still plays.
            if (sent >= 0 || sent == AVERROR_INVALIDDATA) receiveFrames(*decoder);
            else if (sent != AVERROR(EAGAIN)) {
                av_packet_unref(packet);
                throw FFmpegError("Could not decode audio", sent);
            }
        }
        av_packet_unref(packet);
    }

    std::int64_t pendingFrames(const StreamDecoder& decoder) const {
        return static_cast<std::int64_t>((decoder.pending.size() - decoder.consumed) / static_cast<std::size_t>(channels()));
    }

    // Frames from `position` that every stream can already account for.
    std::int64_t readyEnd() const {
        std::int64_t end = std::numeric_limits<std::int64_t>::max();
        std::int64_t finishedEnd = position;
        bool allFinished = true;
        for (const auto& decoder : decoders) {
            if (decoder->startFrame == kUnknown) {
                if (!decoder->finished) return position;
                continue;
            }
            const std::int64_t streamEnd = decoder->startFrame + pendingFrames(*decoder);
            if (decoder->finished) {
                finishedEnd = std::max(finishedEnd, streamEnd);
            } else {
                allFinished = false;
                end = std::min(end, streamEnd);
            }
        }
        return allFinished ? finishedEnd : std::max(end, position);
    }
};

AudioFileDecoder::AudioFileDecoder(const std::filesystem::path& url, const AudioFormat& output, Streams streams)
    : state_(std::make_unique<State>(output)) {
    quietFFmpegLogging();
    int status = avformat_open_input(&state_->format, url.c_str(), nullptr, nullptr);
    if (status < 0) throw FFmpegError("Could not open " + url.string(), status);
    status = avformat_find_stream_info(state_->format, nullptr);
    if (status < 0) throw FFmpegError("Could not read " + url.string(), status);
    state_->packet = av_packet_alloc();
    state_->frame = av_frame_alloc();

    std::int64_t origin = std::numeric_limits<std::int64_t>::max();
    for (unsigned i = 0; i < state_->format->nb_streams; ++i) {
        AVStream* stream = state_->format->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            stream->discard = AVDISCARD_ALL;
            continue;
        }
        ++state_->audioStreams;
        if (streams == Streams::first && !state_->decoders.empty()) {
            stream->discard = AVDISCARD_ALL;
            continue;
        }
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (codec == nullptr) throw FFmpegError("No decoder for the audio in " + url.string(), AVERROR_DECODER_NOT_FOUND);
        auto decoder = std::make_unique<StreamDecoder>();
        decoder->index = static_cast<int>(i);
        decoder->stream = stream;
        decoder->codec = avcodec_alloc_context3(codec);
        if (decoder->codec == nullptr) throw FFmpegError("Could not decode " + url.string(), AVERROR(ENOMEM));
        status = avcodec_parameters_to_context(decoder->codec, stream->codecpar);
        if (status >= 0) status = avcodec_open2(decoder->codec, codec, nullptr);
        if (status < 0) throw FFmpegError("Could not decode " + url.string(), status);
        if (decoder->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int count = decoder->codec->ch_layout.nb_channels;
            av_channel_layout_uninit(&decoder->codec->ch_layout);
            av_channel_layout_default(&decoder->codec->ch_layout, count);
        }
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, output.channelCount());
        status = swr_alloc_set_opts2(&decoder->resampler, &outLayout, AV_SAMPLE_FMT_FLT,
                                     static_cast<int>(std::lround(output.sampleRate())), &decoder->codec->ch_layout,
                                     decoder->codec->sample_fmt, decoder->codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        // Down-mixes average the channels, so loud stereo never clips in mono.
        if (status >= 0) av_opt_set_double(decoder->resampler, "rematrix_maxval", 1.0, 0);
        if (status < 0 || swr_init(decoder->resampler) < 0) {
            throw FFmpegError("Could not convert the audio of " + url.string(), status < 0 ? status : AVERROR(EINVAL));
        }
        if (stream->start_time != AV_NOPTS_VALUE) {
            origin = std::min(origin, av_rescale_q(stream->start_time, stream->time_base, AVRational{1, AV_TIME_BASE}));
        }
        state_->decoders.push_back(std::move(decoder));
    }
    if (state_->decoders.empty()) throw FFmpegError("No audio in " + url.string(), AVERROR_STREAM_NOT_FOUND);
    state_->origin = origin == std::numeric_limits<std::int64_t>::max() ? 0 : origin;
}

AudioFileDecoder::~AudioFileDecoder() = default;

int AudioFileDecoder::audioStreamCount() const { return state_->audioStreams; }

std::optional<double> AudioFileDecoder::durationSeconds() const {
    if (state_->format->duration == AV_NOPTS_VALUE || state_->format->duration < 0) return std::nullopt;
    return static_cast<double>(state_->format->duration) / AV_TIME_BASE;
}

double AudioFileDecoder::sourceSampleRate() const { return state_->decoders.front()->codec->sample_rate; }
int AudioFileDecoder::sourceChannelCount() const { return state_->decoders.front()->codec->ch_layout.nb_channels; }

double AudioFileDecoder::positionSeconds() const {
    return static_cast<double>(state_->position) / state_->output.sampleRate();
}

std::int64_t AudioFileDecoder::read(PCMBuffer& buffer) {
    auto& s = *state_;
    const std::int64_t wanted = buffer.frameCapacity();
    while (s.readyEnd() - s.position < wanted && !s.endOfFile) s.pump();
    const std::int64_t frames = std::min(wanted, s.readyEnd() - s.position);
    const int channels = s.channels();
    std::vector<float> mix(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)) * static_cast<std::size_t>(channels), 0.0f);
    for (auto& decoder : s.decoders) {
        if (decoder->startFrame == kUnknown) continue;
        // Frames of this stream that fall in [position, position + frames).
        const std::int64_t from = std::max(s.position, decoder->startFrame);
        const std::int64_t to = std::min(s.position + frames, decoder->startFrame + s.pendingFrames(*decoder));
        for (std::int64_t f = from; f < to; ++f) {
            const float* sample = decoder->pending.data() + decoder->consumed +
                                  static_cast<std::size_t>(f - decoder->startFrame) * static_cast<std::size_t>(channels);
            float* target = mix.data() + static_cast<std::size_t>(f - s.position) * static_cast<std::size_t>(channels);
            for (int c = 0; c < channels; ++c) target[c] += sample[c];
        }
        // Drop what was handed out.
        if (to > decoder->startFrame) {
            const std::int64_t used = to - decoder->startFrame;
            decoder->consumed += static_cast<std::size_t>(used) * static_cast<std::size_t>(channels);
            decoder->startFrame = to;
        }
        if (decoder->consumed > 65536) {
            decoder->pending.erase(decoder->pending.begin(), decoder->pending.begin() + static_cast<std::ptrdiff_t>(decoder->consumed));
            decoder->consumed = 0;
        }
    }
    s.position += frames;
    buffer.setFrameLength(frames);
    const auto& format = buffer.format();
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    switch (format.sampleType()) {
    case AudioSampleType::float32:
        if (count > 0) std::memcpy(buffer.plane(0), mix.data(), count * sizeof(float));
        break;
    case AudioSampleType::int16: {
        auto* out = buffer.int16Data();
        for (std::size_t i = 0; i < count; ++i) {
            const long value = std::lrint(static_cast<double>(mix[i]) * 32768.0);
            out[i] = static_cast<std::int16_t>(std::clamp<long>(value, -32768, 32767));
        }
        break;
    }
    case AudioSampleType::int32: {
        auto* out = reinterpret_cast<std::int32_t*>(buffer.plane(0));
        for (std::size_t i = 0; i < count; ++i) {
            const double value = std::clamp(static_cast<double>(mix[i]), -1.0, 1.0) * 2147483647.0;
            out[i] = static_cast<std::int32_t>(std::lrint(value));
        }
        break;
    }
    case AudioSampleType::float64: {
        auto* out = reinterpret_cast<double*>(buffer.plane(0));
        for (std::size_t i = 0; i < count; ++i) out[i] = mix[i];
        break;
    }
    }
    return frames;
}

} // namespace lumivane
