#include "audio/VoiceFeatures.h"

#include "audio/AudioFileDecoder.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace lumivane {

namespace {

// In-place iterative radix-2 FFT of 256 complex values (forward, e^{-iθ}).
void fft256(std::array<std::complex<float>, 256>& data) {
    constexpr int n = 256;
    static const auto twiddles = [] {
        std::array<std::complex<float>, n / 2> table{};
        for (int k = 0; k < n / 2; ++k) {
            const double angle = -2 * std::numbers::pi * k / n;
            table[static_cast<std::size_t>(k)] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
        }
        return table;
    }();
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[static_cast<std::size_t>(i)], data[static_cast<std::size_t>(j)]);
    }
    for (int length = 2; length <= n; length <<= 1) {
        const int stride = n / length;
        for (int start = 0; start < n; start += length) {
            for (int k = 0; k < length / 2; ++k) {
                auto& a = data[static_cast<std::size_t>(start + k)];
                auto& b = data[static_cast<std::size_t>(start + k + length / 2)];
                const auto t = twiddles[static_cast<std::size_t>(k * stride)] * b;
                b = a - t;
                a = a + t;
            }
        }
    }
}

} // namespace

void packedRealFFT512(const float* input, std::array<float, 256>& re, std::array<float, 256>& im) {
    // Even samples as real parts, odd as imaginary: one 256-point complex FFT, then untangled.
    std::array<std::complex<float>, 256> z{};
    for (std::size_t n = 0; n < 256; ++n) z[n] = {input[2 * n], input[2 * n + 1]};
    fft256(z);
    static const auto rotations = [] {
        std::array<std::complex<float>, 256> table{};
        for (int k = 0; k < 256; ++k) {
            const double angle = -2 * std::numbers::pi * k / 512;
            table[static_cast<std::size_t>(k)] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
        }
        return table;
    }();
    // X[k] = E[k] + W^k·O[k] with E = (Z[k] + conj Z[N−k]) / 2 and O = (Z[k] − conj Z[N−k]) / 2i; packed = 2·X.
    re[0] = 2 * (z[0].real() + z[0].imag());
    im[0] = 2 * (z[0].real() - z[0].imag());
    for (std::size_t k = 1; k < 256; ++k) {
        const auto a = z[k];
        const auto b = std::conj(z[256 - k]);
        const auto even = a + b;                                       // 2E
        const auto odd = (a - b) * std::complex<float>(0.0f, -1.0f);  // 2O
        const auto x = even + rotations[k] * odd;                      // 2X
        re[k] = x.real();
        im[k] = x.imag();
    }
}

std::vector<float> VoiceFeatureExtractor::hammingWindow(int length) {
    std::vector<float> window(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n) {
        window[static_cast<std::size_t>(n)] = static_cast<float>(0.54 - 0.46 * std::cos(2 * std::numbers::pi * n / length));
    }
    return window;
}

std::vector<float> VoiceFeatureExtractor::melFilterBank(int bands, int bins, double sampleRate) {
    auto mel = [](double hz) { return 2595 * std::log10(1 + hz / 700); };
    const double lowMel = mel(80);
    const double highMel = mel(std::min(sampleRate / 2, 7600.0));
    std::vector<double> hz(static_cast<std::size_t>(bands + 2));
    for (int i = 0; i < bands + 2; ++i) {
        const double m = lowMel + (highMel - lowMel) * i / (bands + 1);
        hz[static_cast<std::size_t>(i)] = 700 * (std::pow(10.0, m / 2595) - 1);
    }
    std::vector<float> filters(static_cast<std::size_t>(bands) * static_cast<std::size_t>(bins), 0.0f);
    for (int b = 0; b < bands; ++b) {
        const double left = hz[static_cast<std::size_t>(b)];
        const double centre = hz[static_cast<std::size_t>(b + 1)];
        const double right = hz[static_cast<std::size_t>(b + 2)];
        for (int k = 0; k < bins; ++k) {
            const double f = sampleRate / (2.0 * bins) * k;
            double weight = 0;
            if (left < f && f <= centre) {
                weight = (f - left) / (centre - left);
            } else if (centre < f && f < right) {
                weight = (right - f) / (right - centre);
            }
            filters[static_cast<std::size_t>(b) * static_cast<std::size_t>(bins) + static_cast<std::size_t>(k)] =
                static_cast<float>(weight);
        }
    }
    return filters;
}

std::vector<float> VoiceFeatureExtractor::dctMatrix(int coefficients, int bands) {
    std::vector<float> matrix(static_cast<std::size_t>(coefficients) * static_cast<std::size_t>(bands));
    for (int i = 0; i < coefficients; ++i) {
        for (int j = 0; j < bands; ++j) {
            matrix[static_cast<std::size_t>(i) * static_cast<std::size_t>(bands) + static_cast<std::size_t>(j)] =
                static_cast<float>(std::cos(std::numbers::pi * i * (j + 0.5) / bands));
        }
    }
    return matrix;
}

VoiceFeatureExtractor::VoiceFeatureExtractor(const VoiceSplitOptions& options)
    : options_(options),
      window_(hammingWindow(options.frameLength)),
      melFilters_(melFilterBank(options.melBands, 256, options.sampleRate)),
      dct_(dctMatrix(options.coefficients, options.melBands)) {
    frames_.dimensions = options.coefficients - 1;
}

void VoiceFeatureExtractor::append(const float* samples, std::size_t count) {
    pending_.insert(pending_.end(), samples, samples + count);
    const auto length = static_cast<std::size_t>(options_.frameLength);
    const auto hop = static_cast<std::size_t>(options_.frameHop);
    std::size_t start = 0;
    while (start + length <= pending_.size()) {
        process(pending_.data() + start);
        start += hop;
    }
    if (start > 0) pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(std::min(start, pending_.size())));
}

void VoiceFeatureExtractor::process(const float* frame) {
    const int length = options_.frameLength;
    float squares = 0;
    for (int n = 0; n < length; ++n) squares += frame[n] * frame[n];
    const float mean = squares / static_cast<float>(length);
    frames_.energies.push_back(10.0f * std::log10(mean + 1e-12f));

    std::array<float, 512> buffer{};
    for (int n = 0; n < length; ++n) buffer[static_cast<std::size_t>(n)] = frame[n] * window_[static_cast<std::size_t>(n)];
    std::array<float, 256> re{};
    std::array<float, 256> im{};
    packedRealFFT512(buffer.data(), re, im);
    im[0] = 0; // the Nyquist term is not used
    std::array<float, 256> power{};
    for (std::size_t k = 0; k < 256; ++k) power[k] = re[k] * re[k] + im[k] * im[k];

    const int bands = options_.melBands;
    std::vector<float> logMel(static_cast<std::size_t>(bands));
    for (int m = 0; m < bands; ++m) {
        const float* row = melFilters_.data() + static_cast<std::size_t>(m) * 256;
        float sum = 0;
        for (std::size_t k = 0; k < 256; ++k) sum += row[k] * power[k];
        logMel[static_cast<std::size_t>(m)] = std::log(sum + 1e-10f);
    }
    for (int i = 1; i < options_.coefficients; ++i) {
        const float* row = dct_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(bands);
        float sum = 0;
        for (int m = 0; m < bands; ++m) sum += row[m] * logMel[static_cast<std::size_t>(m)];
        frames_.coefficients.push_back(sum);
    }
}

void VoiceAudioReader::read(const std::filesystem::path& url, double sampleRate,
                            const std::function<void(std::vector<float>)>& chunk) {
    const auto target = AudioFormat::make(sampleRate, 1, AudioSampleType::float32, true);
    if (!target) throw VoiceSplitError();
    AudioFileDecoder decoder(url, *target);
    const double capacity = std::trunc(sampleRate * 32768.0 / std::max(decoder.sourceSampleRate(), 1.0)) + 1024;
    auto block = PCMBuffer::make(*target, static_cast<std::int64_t>(std::min(capacity, 4294967295.0)));
    if (!block) throw VoiceSplitError();
    while (true) {
        std::int64_t frames = 0;
        try {
            frames = decoder.read(*block);
        } catch (const std::exception&) {
            // A read failure ends the stream; what was converted so far stands.
            return;
        }
        if (frames == 0) return;
        const float* samples = block->floatData();
        chunk(std::vector<float>(samples, samples + frames));
    }
}

} // namespace lumivane
