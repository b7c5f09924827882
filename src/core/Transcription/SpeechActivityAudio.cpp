#include "core/Transcription/SpeechActivityAudio.h"

#include "core/Transcription/SpeechActivityGate.h"
#include "core/base/AtomicFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {

constexpr std::int64_t blockSamples = 16384;

using Failure = SpeechActivityAudio::Failure;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void throwErrno(const std::string& what, const std::filesystem::path& path) {
    const int error = errno;
    throw FileError(what + " " + path.string() + ": " + std::strerror(error), error);
}

std::uint32_t le32(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}
std::uint16_t le16(const unsigned char* bytes) {
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

void putLe32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void putLe16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// A RIFF/WAVE file read as interleaved float frames.
class WaveReader {
public:
    explicit WaveReader(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {
        if (fd_.get() < 0)
            throwErrno("Cannot open", path);
        struct stat info {};
        if (::fstat(fd_.get(), &info) != 0)
            throwErrno("Cannot inspect", path);
        if (!S_ISREG(info.st_mode))
            throw Failure();
        parse(static_cast<std::int64_t>(info.st_size), path);
    }

    int channels() const { return channels_; }
    double sampleRate() const { return sampleRate_; }
    std::int64_t length() const { return length_; }

    void seek(std::int64_t frame) {
        if (frame < 0 || frame > length_)
            throw Failure();
        position_ = frame;
    }

    // Reads up to `frames` frames into `out` (interleaved); returns how many came.
    std::int64_t read(std::vector<float>& out, std::int64_t frames) {
        frames = std::min(frames, length_ - position_);
        if (frames <= 0)
            return 0;
        const auto bytes = static_cast<std::size_t>(frames) * blockAlign_;
        raw_.resize(bytes);
        std::size_t got = 0;
        const auto offset =
            static_cast<off_t>(dataOffset_ + position_ * static_cast<std::int64_t>(blockAlign_));
        while (got < bytes) {
            const ssize_t n =
                ::pread(fd_.get(), raw_.data() + got, bytes - got, offset + static_cast<off_t>(got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw FileError(std::string("Cannot read audio: ") + std::strerror(errno), errno);
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        const std::int64_t whole = static_cast<std::int64_t>(got / blockAlign_);
        const std::size_t values = static_cast<std::size_t>(whole) * static_cast<std::size_t>(channels_);
        out.resize(values);
        for (std::size_t i = 0; i < values; ++i)
            out[i] = decode(raw_.data() + i * bytesPerSample_);
        position_ += whole;
        return whole;
    }

private:
    void parse(std::int64_t fileSize, const std::filesystem::path& path) {
        std::array<unsigned char, 12> header{};
        readAt(0, header.data(), header.size(), path);
        if (std::memcmp(header.data(), "RIFF", 4) != 0 || std::memcmp(header.data() + 8, "WAVE", 4) != 0) {
            throw Failure();
        }
        bool haveFormat = false;
        std::int64_t at = 12;
        while (at + 8 <= fileSize) {
            std::array<unsigned char, 8> chunk{};
            readAt(at, chunk.data(), chunk.size(), path);
            const std::int64_t size = le32(chunk.data() + 4);
            const std::int64_t body = at + 8;
            if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
                if (size < 16)
                    throw Failure();
                std::array<unsigned char, 40> format{};
                const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, 40));
                readAt(body, format.data(), wanted, path);
                parseFormat(format.data(), wanted);
                haveFormat = true;
            } else if (std::memcmp(chunk.data(), "data", 4) == 0) {
                if (!haveFormat)
                    throw Failure();
                // A recording cut short by a crash may claim more data than the file holds.
                const std::int64_t available = std::min(size, fileSize - body);
                dataOffset_ = body;
                length_ = available / static_cast<std::int64_t>(blockAlign_);
                return;
            }
            at = body + size + (size & 1);
        }
        throw Failure();
    }

    void parseFormat(const unsigned char* format, std::size_t size) {
        std::uint16_t tag = le16(format);
        channels_ = le16(format + 2);
        sampleRate_ = le32(format + 4);
        blockAlign_ = le16(format + 12);
        bits_ = le16(format + 14);
        if (tag == 0xFFFE) {
            if (size < 40)
                throw Failure();
            tag = le16(format + 24);
        }
        isFloat_ = tag == 3;
        const bool supported = (tag == 1 && bits_ >= 8 && bits_ <= 32 && bits_ % 8 == 0) ||
                               (tag == 3 && (bits_ == 32 || bits_ == 64));
        if (!supported || channels_ < 1)
            throw Failure();
        bytesPerSample_ = bits_ / 8;
        if (blockAlign_ != bytesPerSample_ * static_cast<std::size_t>(channels_))
            throw Failure();
    }

    float decode(const unsigned char* p) const {
        if (isFloat_) {
            if (bits_ == 32) {
                float value;
                std::uint32_t word = le32(p);
                std::memcpy(&value, &word, sizeof value);
                return value;
            }
            std::uint64_t word = std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32;
            double value;
            std::memcpy(&value, &word, sizeof value);
            return static_cast<float>(value);
        }
        switch (bits_) {
        case 8:
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<float>(static_cast<std::int16_t>(le16(p))) / 32768.0f;
        case 24: {
            std::int32_t value = std::int32_t(p[0]) | std::int32_t(p[1]) << 8 | std::int32_t(p[2]) << 16;
            if (value & 0x800000)
                value -= 0x1000000;
            return static_cast<float>(value) / 8388608.0f;
        }
        default:
            return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(le32(p))) / 2147483648.0);
        }
    }

    void readAt(std::int64_t offset, unsigned char* into, std::size_t size,
                const std::filesystem::path& path) {
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n =
                ::pread(fd_.get(), into + got, size - got, static_cast<off_t>(offset + std::int64_t(got)));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throwErrno("Cannot read", path);
            }
            if (n == 0)
                throw Failure();
            got += static_cast<std::size_t>(n);
        }
    }

    FileDescriptor fd_;
    int channels_ = 0;
    double sampleRate_ = 0;
    std::size_t blockAlign_ = 0;
    std::size_t bytesPerSample_ = 0;
    unsigned bits_ = 0;
    bool isFloat_ = false;
    std::int64_t dataOffset_ = 0;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
    std::vector<unsigned char> raw_;
};

// A 16-bit PCM WAV file written front to back; the sizes in its header are set on close.
class WaveWriter {
public:
    WaveWriter(const std::filesystem::path& path, int channels, std::uint32_t sampleRate)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)),
          channels_(channels), path_(path) {
        if (fd_.get() < 0)
            throwErrno("Cannot create", path);
        std::string header;
        header.append("RIFF");
        putLe32(header, 36);
        header.append("WAVEfmt ");
        putLe32(header, 16);
        putLe16(header, 1);
        putLe16(header, static_cast<std::uint16_t>(channels));
        putLe32(header, sampleRate);
        putLe32(header, sampleRate * static_cast<std::uint32_t>(channels) * 2);
        putLe16(header, static_cast<std::uint16_t>(channels * 2));
        putLe16(header, 16);
        header.append("data");
        putLe32(header, 0);
        writeAll(header, 0);
    }
    ~WaveWriter() {
        // Keep what was written readable, also when the excerpt failed half-way.
        try {
            finish();
        } catch (...) {
        }
    }

    void write(const std::vector<float>& samples) {
        std::string bytes;
        bytes.reserve(samples.size() * 2);
        for (const float sample : samples) {
            const double scaled = std::isfinite(sample) ? std::round(double(sample) * 32768.0) : 0.0;
            const auto value = static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
            putLe16(bytes, static_cast<std::uint16_t>(value));
        }
        writeAll(bytes, 44 + dataBytes_);
        dataBytes_ += bytes.size();
    }

    void finish() {
        if (finished_)
            return;
        finished_ = true;
        std::string sizes;
        putLe32(sizes, static_cast<std::uint32_t>(std::min<std::uint64_t>(36 + dataBytes_, 0xFFFFFFFFu)));
        writeAll(sizes, 4);
        sizes.clear();
        putLe32(sizes, static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes_, 0xFFFFFFFFu)));
        writeAll(sizes, 40);
    }

private:
    void writeAll(const std::string& bytes, std::uint64_t offset) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throwErrno("Cannot write", path_);
            }
            done += static_cast<std::size_t>(n);
        }
    }

    FileDescriptor fd_;
    int channels_;
    std::filesystem::path path_;
    std::uint64_t dataBytes_ = 0;
    bool finished_ = false;
};

} // namespace

std::int64_t SpeechActivityAudio::Levels::sample(std::int64_t frame) const {
    std::int64_t first = 0;
    if (__builtin_mul_overflow(frame, samplesPerFrame, &first))
        return length;
    return std::min(first, length);
}

std::int64_t SpeechActivityAudio::Levels::milliseconds(std::int64_t sample) const {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(sample) * 1000.0 / sampleRate));
}

SpeechActivityAudio::Levels SpeechActivityAudio::levels(const std::filesystem::path& file) {
    WaveReader reader(file);
    if (!(reader.sampleRate() > 0) || reader.length() < 1)
        throw Failure();

    Levels result;
    result.sampleRate = reader.sampleRate();
    result.samplesPerFrame =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(result.sampleRate / 100.0)), 1);
    result.length = reader.length();

    std::vector<float> block;
    double sum = 0;
    std::int64_t count = 0;
    std::int64_t positions = 0;
    const auto channels = static_cast<std::size_t>(reader.channels());
    while (true) {
        const std::int64_t frames = reader.read(block, blockSamples);
        if (frames == 0)
            break;
        for (std::int64_t frame = 0; frame < frames; ++frame) {
            for (std::size_t channel = 0; channel < channels; ++channel) {
                const double value = block[static_cast<std::size_t>(frame) * channels + channel];
                sum += value * value;
            }
            count += static_cast<std::int64_t>(channels);
            if (++positions == result.samplesPerFrame) {
                result.levels.push_back(SpeechActivityGate::level(sum, count));
                sum = 0;
                count = 0;
                positions = 0;
            }
        }
    }
    if (positions > 0)
        result.levels.push_back(SpeechActivityGate::level(sum, count));
    return result;
}

void SpeechActivityAudio::writeExcerpt(const std::filesystem::path& source, SampleRange samples,
                                       const std::filesystem::path& destination) {
    WaveReader reader(source);
    WaveWriter writer(destination, reader.channels(), static_cast<std::uint32_t>(reader.sampleRate()));
    std::vector<float> block;
    std::int64_t remaining = samples.upper - samples.lower;
    if (remaining > 0)
        reader.seek(samples.lower);
    while (remaining > 0) {
        const std::int64_t frames = reader.read(block, std::min(remaining, blockSamples));
        if (frames == 0)
            throw Failure();
        writer.write(block);
        remaining -= frames;
    }
    writer.finish();
}

} // namespace lumivane
