#include "audio/SteadyLevel.h"

#include "audio/AudioFileDecoder.h"
#include "audio/AudioFileInspector.h"
#include "audio/FileOperations.h"
#include "core/base/PrivateTemporaryFolder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace lumivane {

namespace fs = std::filesystem;

bool InputVolumeMovement::moved(const std::vector<double>& readings) {
    if (readings.size() < 2) return false;
    const auto [low, high] = std::minmax_element(readings.begin(), readings.end());
    return *high - *low >= threshold - 1e-9;
}

SteadyLevelRegistry& SteadyLevelRegistry::shared() {
    static SteadyLevelRegistry registry;
    return registry;
}

void SteadyLevelRegistry::markMoved(const fs::path& microphone) {
    std::lock_guard guard(lock_);
    moved_.insert(microphone.lexically_normal().string());
}

bool SteadyLevelRegistry::isMarkedMoved(const fs::path& microphone) const {
    std::lock_guard guard(lock_);
    return moved_.count(microphone.lexically_normal().string()) > 0;
}

void SteadyLevelRegistry::forget(const fs::path& microphone) {
    std::lock_guard guard(lock_);
    moved_.erase(microphone.lexically_normal().string());
}

InputVolumeSampler::InputVolumeSampler(std::shared_ptr<InputVolumeReading> reader, SteadyLevelRegistry& registry,
                                       Clock& clock, Duration interval, Log log)
    : reader_(std::move(reader)), registry_(registry), clock_(clock), interval_(interval), log_(std::move(log)) {}

InputVolumeSampler::~InputVolumeSampler() {
    std::jthread running;
    {
        std::lock_guard guard(lock_);
        running = std::move(task_);
    }
    // jthread's destructor asks the task to stop and joins it.
}

void InputVolumeSampler::begin(std::optional<std::string> deviceUID, const fs::path& microphone) {
    std::jthread previous;
    {
        std::lock_guard guard(lock_);
        previous = std::move(task_);
    }
    if (previous.joinable()) {
        previous.request_stop();
        previous.join(); // outside the lock: the task may be recording a reading
    }
    {
        std::lock_guard guard(lock_);
        values_.clear();
        key_ = microphone;
        loggedUnreadable_ = false;
    }
    std::jthread task([this, reader = reader_, deviceUID = std::move(deviceUID)](std::stop_token stop) {
        while (!stop.stop_requested()) {
            record(reader->inputVolume(deviceUID));
            if (!clock_.sleepFor(interval_, stop)) return;
        }
    });
    std::lock_guard guard(lock_);
    task_ = std::move(task);
}

std::vector<double> InputVolumeSampler::end() {
    std::jthread running;
    {
        std::lock_guard guard(lock_);
        running = std::move(task_);
    }
    if (running.joinable()) {
        running.request_stop();
        running.join();
    }
    std::vector<double> readings;
    std::optional<fs::path> key;
    {
        std::lock_guard guard(lock_);
        readings = values_;
        key = std::move(key_);
        key_.reset();
    }
    if (key && InputVolumeMovement::moved(readings)) {
        registry_.markMoved(*key);
        if (log_) log_("input volume moved, levelled copy for transcription");
    }
    return readings;
}

std::vector<double> InputVolumeSampler::readings() const {
    std::lock_guard guard(lock_);
    return values_;
}

void InputVolumeSampler::record(std::optional<double> volume) {
    if (!volume) {
        bool alreadyLogged = false;
        {
            std::lock_guard guard(lock_);
            alreadyLogged = loggedUnreadable_;
            loggedUnreadable_ = true;
        }
        if (!alreadyLogged && log_) log_("input volume not readable");
        return;
    }
    const double clamped = std::isnan(*volume) ? 0 : std::clamp(*volume, 0.0, 1.0);
    {
        std::lock_guard guard(lock_);
        values_.push_back(clamped);
    }
    char line[64];
    std::snprintf(line, sizeof line, "input volume %.3f", clamped);
    if (log_) log_(line);
}

std::vector<double> SteadyLeveler::gains(const std::vector<double>& levelsDB, const std::vector<double>& peaks) {
    const auto count = static_cast<std::int64_t>(levelsDB.size());
    const auto reach = static_cast<std::int64_t>(std::lround(halfWindowSeconds / blockSeconds));
    std::vector<double> result;
    result.reserve(levelsDB.size());
    double gain = 0;
    std::vector<double> speech;
    for (std::int64_t i = 0; i < count; ++i) {
        speech.clear();
        for (std::int64_t j = std::max<std::int64_t>(0, i - reach); j <= std::min(count - 1, i + reach); ++j) {
            if (levelsDB[static_cast<std::size_t>(j)] > speechFloorDBFS) speech.push_back(levelsDB[static_cast<std::size_t>(j)]);
        }
        if (!speech.empty()) {
            std::sort(speech.begin(), speech.end());
            const double level = speech[static_cast<std::size_t>(std::floor(static_cast<double>(speech.size() - 1) * speechPercentile))];
            gain = std::min(std::max(targetDBFS - level, -maximumCutDB), maximumBoostDB);
        }
        const double peak = peaks[static_cast<std::size_t>(i)];
        result.push_back(peak > 0 ? std::min(gain, 20 * std::log10(peakCeiling / peak)) : gain);
    }
    return result;
}

const char* SteadyLevelError::what() const noexcept {
    switch (kind_) {
    case Case::copyIsTheRawFile: return "copyIsTheRawFile";
    case Case::cannotRead: return "cannotRead";
    case Case::cannotWrite: return "cannotWrite";
    }
    return "SteadyLevelError";
}

namespace {

struct OpenedSource {
    std::unique_ptr<AudioFileDecoder> decoder;
    AudioFormat format;
};

OpenedSource openSource(const fs::path& source) {
    try {
        const auto report = AudioFileInspector::inspect(source);
        const auto format = AudioFormat::make(report.sampleRate, report.channelCount, AudioSampleType::float32, true);
        if (!format) throw SteadyLevelError(SteadyLevelError::Case::cannotRead);
        return {std::make_unique<AudioFileDecoder>(source, *format), *format};
    } catch (const SteadyLevelError&) {
        throw;
    } catch (const std::exception&) {
        throw SteadyLevelError(SteadyLevelError::Case::cannotRead);
    }
}

std::string waveHeader(std::uint32_t sampleRate, std::uint16_t channels, std::uint32_t dataBytes) {
    std::string header;
    auto u32 = [&header](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) header += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    auto u16 = [&header](std::uint16_t value) {
        header += static_cast<char>(value & 0xFF);
        header += static_cast<char>(value >> 8);
    };
    header += "RIFF";
    u32(dataBytes + 36);
    header += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(sampleRate);
    u32(sampleRate * channels * 2);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    header += "data";
    u32(dataBytes);
    return header;
}

void writeAt(int fd, const void* bytes, std::size_t count, off_t offset, const fs::path& path) {
    const auto* cursor = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, cursor, count, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            audiofiles::throwErrno("write", path, errno);
        }
        cursor += written;
        count -= static_cast<std::size_t>(written);
        offset += written;
    }
}

} // namespace

SteadyLevelCopy::Analysis SteadyLevelCopy::analyze(const fs::path& source) {
    auto opened = openSource(source);
    const auto framesPerBlock = static_cast<std::int64_t>(std::lround(opened.format.sampleRate() * SteadyLeveler::blockSeconds));
    auto block = PCMBuffer::make(opened.format, std::max<std::int64_t>(framesPerBlock, 1));
    if (!block) throw SteadyLevelError(SteadyLevelError::Case::cannotRead);
    Analysis analysis;
    analysis.framesPerBlock = block->frameCapacity();
    const int channels = opened.format.channelCount();
    while (const std::int64_t frames = opened.decoder->read(*block)) {
        const float* samples = block->floatData();
        double peak = 0;
        double squares = 0;
        for (std::int64_t i = 0; i < frames * channels; ++i) {
            const double x = samples[i];
            peak = std::max(peak, std::abs(x));
            squares += x * x;
        }
        const double meanSquare = squares / static_cast<double>(frames * channels);
        analysis.levels.push_back(meanSquare > 0 ? 10 * std::log10(meanSquare) : -std::numeric_limits<double>::infinity());
        analysis.peaks.push_back(peak);
    }
    return analysis;
}

void SteadyLevelCopy::write(const fs::path& source, const fs::path& destination) {
    std::error_code sourceError;
    std::error_code destinationError;
    const auto resolvedSource = fs::weakly_canonical(source, sourceError);
    const auto resolvedDestination = fs::weakly_canonical(destination, destinationError);
    if (source.lexically_normal() == destination.lexically_normal() ||
        (!sourceError && !destinationError && resolvedSource == resolvedDestination)) {
        throw SteadyLevelError(SteadyLevelError::Case::copyIsTheRawFile);
    }
    const auto analysis = analyze(source);
    const auto gains = SteadyLeveler::gains(analysis.levels, analysis.peaks);
    auto opened = openSource(source);
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw SteadyLevelError(SteadyLevelError::Case::cannotWrite);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    auto block = PCMBuffer::make(opened.format, analysis.framesPerBlock);
    if (!block) throw SteadyLevelError(SteadyLevelError::Case::cannotRead);

    const int channels = opened.format.channelCount();
    const auto rate = static_cast<std::uint32_t>(std::lround(opened.format.sampleRate()));
    writeAt(fd, waveHeader(rate, static_cast<std::uint16_t>(channels), 0).data(), 44, 0, destination);
    float previous = gains.empty() ? 1.0f : static_cast<float>(std::pow(10.0, gains[0] / 20));
    std::vector<std::int16_t> output;
    std::uint64_t dataBytes = 0;
    for (std::size_t j = 0;; ++j) {
        const std::int64_t frames = opened.decoder->read(*block);
        if (frames == 0) break;
        const float target =
            gains.empty() ? 1.0f : static_cast<float>(std::pow(10.0, gains[std::min(j, gains.size() - 1)] / 20));
        const float* samples = block->floatData();
        output.resize(static_cast<std::size_t>(frames * channels));
        for (std::int64_t i = 0; i < frames; ++i) {
            // The gain ramps across the block and reaches the block's own gain on its last sample.
            const float gain = previous + (target - previous) * static_cast<float>(i + 1) / static_cast<float>(frames);
            for (int c = 0; c < channels; ++c) {
                const std::size_t at = static_cast<std::size_t>(i * channels + c);
                const float y = std::clamp(samples[at] * gain, -1.0f, 1.0f);
                output[at] = static_cast<std::int16_t>(std::clamp<long>(std::lrint(y * 32768.0f), -32768, 32767));
            }
        }
        const std::size_t bytes = output.size() * 2;
        writeAt(fd, output.data(), bytes, static_cast<off_t>(44 + dataBytes), destination);
        dataBytes += bytes;
        previous = target;
    }
    if (dataBytes + 36 > 0xFFFFFFFFull) throw SteadyLevelError(SteadyLevelError::Case::cannotWrite);
    writeAt(fd, waveHeader(rate, static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(dataBytes)).data(), 44, 0,
            destination);
}

std::pair<fs::path, fs::path> SteadyLevelCopy::temporaryCopy(const fs::path& source) {
    const fs::path folder = makePrivateTemporaryFolder("LumivaneSteadyLevel-");
    const fs::path copy = folder / source.filename();
    try {
        write(source, copy);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw;
    }
    return {copy, folder};
}

} // namespace lumivane
