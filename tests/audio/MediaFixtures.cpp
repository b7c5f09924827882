#include "MediaFixtures.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace lumivane::testing {

namespace {
void check(int status, const char* what) {
    if (status < 0) throw std::runtime_error(std::string("fixture muxing failed: ") + what);
}
} // namespace

std::vector<std::int16_t> sine(int sampleRate, int channels, double seconds, double frequency, double amplitude) {
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double value = amplitude * 32767 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate);
        for (int c = 0; c < channels; ++c) samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = static_cast<std::int16_t>(std::lround(value));
    }
    return samples;
}

void writeMediaFile(const std::filesystem::path& path, const std::vector<FixtureStream>& streams) {
    AVFormatContext* context = nullptr;
    check(avformat_alloc_output_context2(&context, nullptr, nullptr, path.c_str()), "context");
    std::vector<AVStream*> outputs;
    for (const auto& fixture : streams) {
        AVStream* stream = avformat_new_stream(context, nullptr);
        if (fixture.video) {
            stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
            stream->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
            stream->codecpar->format = AV_PIX_FMT_GRAY8;
            stream->codecpar->codec_tag = 0;
            stream->codecpar->width = 16;
            stream->codecpar->height = 16;
            stream->time_base = AVRational{1, 10};
        } else {
            stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
            stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
            stream->codecpar->sample_rate = fixture.sampleRate;
            av_channel_layout_default(&stream->codecpar->ch_layout, fixture.channels);
            stream->codecpar->bits_per_coded_sample = 16;
            stream->codecpar->block_align = 2 * fixture.channels;
            stream->time_base = AVRational{1, fixture.sampleRate};
        }
        outputs.push_back(stream);
    }
    check(avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE), "open");
    check(avformat_write_header(context, nullptr), "header");
    AVPacket* packet = av_packet_alloc();
    for (std::size_t s = 0; s < streams.size(); ++s) {
        const auto& fixture = streams[s];
        AVStream* stream = outputs[s];
        if (fixture.video) {
            for (int f = 0; f < 5; ++f) {
                check(av_new_packet(packet, 256), "packet");
                std::memset(packet->data, f * 40, 256);
                packet->stream_index = static_cast<int>(s);
                packet->pts = packet->dts = av_rescale_q(f, AVRational{1, 10}, stream->time_base);
                packet->duration = av_rescale_q(1, AVRational{1, 10}, stream->time_base);
                packet->flags |= AV_PKT_FLAG_KEY;
                check(av_interleaved_write_frame(context, packet), "video frame");
            }
            continue;
        }
        const std::size_t framesPerPacket = 1024;
        const std::size_t totalFrames = fixture.samples.size() / static_cast<std::size_t>(fixture.channels);
        const auto start = static_cast<std::int64_t>(std::llround(fixture.startSeconds * fixture.sampleRate));
        for (std::size_t at = 0; at < totalFrames; at += framesPerPacket) {
            const std::size_t frames = std::min(framesPerPacket, totalFrames - at);
            const int bytes = static_cast<int>(frames * static_cast<std::size_t>(fixture.channels) * 2);
            check(av_new_packet(packet, bytes), "packet");
            std::memcpy(packet->data, fixture.samples.data() + at * static_cast<std::size_t>(fixture.channels), static_cast<std::size_t>(bytes));
            packet->stream_index = static_cast<int>(s);
            packet->pts = packet->dts = av_rescale_q(start + static_cast<std::int64_t>(at), AVRational{1, fixture.sampleRate}, stream->time_base);
            packet->duration = av_rescale_q(static_cast<std::int64_t>(frames), AVRational{1, fixture.sampleRate}, stream->time_base);
            check(av_interleaved_write_frame(context, packet), "audio frame");
        }
    }
    av_packet_free(&packet);
    check(av_write_trailer(context), "trailer");
    avio_closep(&context->pb);
    avformat_free_context(context);
}

} // namespace lumivane::testing
