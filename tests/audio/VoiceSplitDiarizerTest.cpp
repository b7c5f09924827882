#include "audio/FFmpegError.h"
#include "audio/VoiceSplitDiarizer.h"
#include "core/concurrency/SystemClock.h"

#include "WaveFixtures.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <random>
#include <set>

namespace lumivane {
namespace {

using namespace lumivane::testing;
namespace fs = std::filesystem;
using V = VoiceSplitDiarizer;

TEST(VoiceFeaturesTest, PackedFFTIsTwiceTheDirectDFT) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::array<float, 512> input{};
    for (auto& value : input) value = uniform(random);
    std::array<float, 256> re{};
    std::array<float, 256> im{};
    packedRealFFT512(input.data(), re, im);
    auto dft = [&](int k) {
        std::complex<double> sum;
        for (int n = 0; n < 512; ++n) sum += static_cast<double>(input[static_cast<std::size_t>(n)]) * std::polar(1.0, -2 * std::numbers::pi * k * n / 512);
        return sum;
    };
    EXPECT_NEAR(re[0], 2 * dft(0).real(), 1e-3);
    EXPECT_NEAR(im[0], 2 * dft(256).real(), 1e-3);
    for (int k = 1; k < 256; ++k) {
        const auto expected = 2.0 * dft(k);
        ASSERT_NEAR(re[static_cast<std::size_t>(k)], expected.real(), 1e-3) << k;
        ASSERT_NEAR(im[static_cast<std::size_t>(k)], expected.imag(), 1e-3) << k;
    }
}

TEST(VoiceFeaturesTest, WindowFilterBankAndDCT) {
    const auto window = VoiceFeatureExtractor::hammingWindow(400);
    EXPECT_NEAR(window[0], 0.08f, 1e-6);
    EXPECT_NEAR(window[200], 1.0f, 1e-6);
    EXPECT_NEAR(window[399], 0.54 - 0.46 * std::cos(2 * std::numbers::pi * 399 / 400), 1e-6);

    const auto filters = VoiceFeatureExtractor::melFilterBank(40, 256, 16000);
    ASSERT_EQ(filters.size(), 40u * 256u);
    float largest = 0;
    for (int b = 0; b < 40; ++b) {
        for (int k = 0; k < 256; ++k) {
            const float weight = filters[static_cast<std::size_t>(b * 256 + k)];
            largest = std::max(largest, weight);
            if (k <= 2 || k * 31.25 >= 7600) {
                ASSERT_EQ(weight, 0.0f) << b << " " << k; // below 80 Hz, above 7600 Hz
            }
        }
    }
    EXPECT_LE(largest, 1.0f);
    EXPECT_GT(filters[static_cast<std::size_t>(0 * 256 + 3)], 0.0f); // 93.75 Hz lies in the first band

    const auto dct = VoiceFeatureExtractor::dctMatrix(20, 40);
    for (int j = 0; j < 40; ++j) EXPECT_EQ(dct[static_cast<std::size_t>(j)], 1.0f);
    EXPECT_NEAR(dct[static_cast<std::size_t>(1 * 40 + 0)], std::cos(std::numbers::pi * 0.5 / 40), 1e-7);
}

TEST(VoiceFeaturesTest, FramesEveryHopAndNeverFlushesAPartialFrame) {
    for (const auto& [samples, frames] : std::vector<std::pair<std::size_t, std::size_t>>{{399, 0}, {400, 1}, {400 + 160 * 5, 6}, {400 + 160 * 5 + 1, 6}}) {
        VoiceFeatureExtractor extractor;
        std::vector<float> zeros(samples, 0.0f);
        // Delivered in uneven blocks, as a reader would.
        for (std::size_t at = 0; at < samples; at += 333) extractor.append(zeros.data() + at, std::min<std::size_t>(333, samples - at));
        EXPECT_EQ(extractor.frames().count(), frames) << samples;
        EXPECT_EQ(extractor.frames().coefficients.size(), frames * 19);
        if (frames > 0) {
            EXPECT_NEAR(extractor.frames().energies[0], -120, 1e-4);
            for (int d = 0; d < 19; ++d) EXPECT_NEAR(extractor.frames().coefficients[static_cast<std::size_t>(d)], 0, 1e-3);
        }
    }
}

TEST(VoiceSplitMathTest, SpeechThreshold) {
    std::vector<float> quiet(100, -90.0f);
    EXPECT_EQ(V::speechThreshold(quiet), -50);
    std::vector<float> energies;
    for (int i = 0; i < 100; ++i) energies.push_back(static_cast<float>(-80 + i)); // low -70, high +18
    EXPECT_EQ(V::speechThreshold(energies), -22); // max(-58, -22, -50)
    EXPECT_EQ(V::speechThreshold({-10.0f}), 2.0f);
}

TEST(VoiceSplitMathTest, NearestKMeansAndSilhouette) {
    EXPECT_EQ(V::nearest({1, 0}, {}), 0);
    EXPECT_EQ(V::nearest({1, 0}, {{0, 1}, {1, 0}, {1, 0}}), 1); // first of equal distances
    EXPECT_EQ(V::nearest({1, 0}, {{std::nanf(""), 0}, {0, 1}}), 1);

    std::vector<std::vector<float>> vectors;
    for (int i = 0; i < 6; ++i) vectors.push_back({1, 0.01f * static_cast<float>(i)});
    for (int i = 0; i < 6; ++i) vectors.push_back({0.01f * static_cast<float>(i), 1});
    for (auto& v : vectors) {
        const float length = std::hypot(v[0], v[1]);
        v[0] /= length;
        v[1] /= length;
    }
    const auto [centroids, labels] = V::kMeans(vectors, 2, 25);
    ASSERT_EQ(centroids.size(), 2u);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(labels[static_cast<std::size_t>(i)], labels[0]);
    for (int i = 7; i < 12; ++i) EXPECT_EQ(labels[static_cast<std::size_t>(i)], labels[6]);
    EXPECT_NE(labels[0], labels[6]);
    EXPECT_EQ(V::kMeans(vectors, 2, 25), V::kMeans(vectors, 2, 25)); // deterministic
    EXPECT_EQ(V::kMeans(vectors, 2, 0).second, std::vector<int>(12, 0));
    EXPECT_EQ(V::kMeans(vectors, 0, 5).first.size(), 1u);

    EXPECT_GT(V::silhouette(vectors, labels), 0.9f);
    EXPECT_EQ(V::silhouette(vectors, std::vector<int>(12, 3)), 0.0f);
    // A voice of a single window contributes 0.
    EXPECT_EQ(V::silhouette({{1, 0}, {0, 1}}, {0, 1}), 0.0f);
}

TEST(VoiceSplitMathTest, PruningSmoothingAndRenumbering) {
    V::Options options;
    const std::vector<std::vector<float>> centroids{{1}, {2}, {3}};
    std::vector<int> labels(500, 0);
    for (int i = 0; i < 35; ++i) labels[static_cast<std::size_t>(i)] = 1;
    for (int i = 35; i < 69; ++i) labels[static_cast<std::size_t>(i)] = 2;
    EXPECT_EQ(V::pruned(centroids, labels, {}, options), (std::vector<std::vector<float>>{{1}, {2}}));

    EXPECT_EQ(V::smoothed({0, 1, 0, 1, 0}), (std::vector<int>{0, 0, 1, 0, 0}));
    EXPECT_EQ(V::smoothed({0, 1, 1, 0}), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(V::smoothed({1, 0}), (std::vector<int>{1, 0}));

    const VoiceFrames none{{}, {}, 19};
    const std::vector<V::Voiceprint> windows{{0, {}}, {150, {}}, {300, {}}, {450, {}}};
    EXPECT_EQ(V::mergedSimilarVoices({3, 1, 3, 2}, windows, none, -50, options), (std::vector<int>{0, 1, 0, 2}));
}

TEST(VoiceSplitMathTest, LogDeterminantOfAKnownSpread) {
    VoiceFrames frames{{0, 0, 0, 0}, {1, 0, -1, 0, 1, 0, -1, 0}, 2};
    // Variances 1 and 0 (plus the 1e-4 ridge), no covariance.
    EXPECT_NEAR(V::logDeterminant({0, 1, 2, 3}, frames, 2), std::log(1.0001) + std::log(0.0001), 1e-9);
}

TEST(VoiceSplitMathTest, TurnsFromLabelledWindows) {
    const V::Options options;
    EXPECT_EQ(V::mergedTurns({{0, 0}}, options), (std::vector<DiarizedTurn>{{0, 3000, 0}}));
    EXPECT_EQ(V::mergedTurns({{0, 0}, {150, 1}, {300, 0}}, options),
              (std::vector<DiarizedTurn>{{0, 2250, 0}, {2250, 3750, 1}, {3750, 6000, 0}}));
    EXPECT_EQ(V::mergedTurns({{0, 0}, {150, 0}, {300, 0}}, options), (std::vector<DiarizedTurn>{{0, 6000, 0}}));
    // After a skipped window the next turn starts at its full window start.
    EXPECT_EQ(V::mergedTurns({{0, 0}, {450, 0}}, options), (std::vector<DiarizedTurn>{{0, 3000, 0}, {4500, 7500, 0}}));
}

TEST(VoiceSplitDiarizerTest, SilenceAndShortAudioGiveNoTurns) {
    EXPECT_TRUE(V::diarize(std::vector<float>(16000 * 10, 0.0f), V::Options{}).empty());
    EXPECT_TRUE(V::diarize(std::vector<float>(1000, 0.3f), V::Options{}).empty());
}

TEST(VoiceSplitDiarizerTest, ASingleVoicedWindowIsOneTurn) {
    // 3 s of a tone then silence: exactly one window qualifies.
    std::vector<float> samples(16000 * 4, 0.0f);
    for (std::size_t i = 0; i < 16000 * 3; ++i) samples[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 220 * static_cast<double>(i) / 16000));
    const auto turns = V::diarize(samples, V::Options{});
    ASSERT_FALSE(turns.empty());
    EXPECT_EQ(turns.front().startMilliseconds, 0);
    EXPECT_EQ(turns.front().cluster, 0);
}

void run(const std::vector<std::string>& argv) {
    auto child = ChildProcess::spawn(argv);
    const auto status = child.wait(std::chrono::seconds(60));
    ASSERT_TRUE(status && status->succeeded()) << child.standardError();
}

TEST(VoiceSplitDiarizerTest, TellsTwoSynthesisedVoicesApart) {
    TestEnvironment environment;
    const fs::path folder = environment.root();
    const std::string text = "The quarterly numbers look good and we should plan the next release together with the design team soon.";
    run({"espeak-ng", "-v", "en+m3", "-p", "20", "-s", "150", "-w", (folder / "low.wav").string(), text});
    run({"espeak-ng", "-v", "en+f4", "-p", "90", "-s", "150", "-w", (folder / "high.wav").string(), text});
    for (const auto* voice : {"low", "high"}) {
        run({"sox", (folder / (std::string(voice) + ".wav")).string(), "-r", "16000", "-c", "1", "-b", "16",
             (folder / (std::string(voice) + "16.wav")).string(), "trim", "0", "6", "pad", "0", "6", "trim", "0", "6"});
    }
    std::vector<std::string> join{"sox"};
    for (int i = 0; i < 8; ++i) join.push_back((folder / (i % 2 == 0 ? "low16.wav" : "high16.wav")).string());
    join.push_back((folder / "call.wav").string());
    run(join);

    const auto turns = VoiceSplitDiarizer().diarize(folder / "call.wav", RunContext(SystemClock::shared()));
    ASSERT_FALSE(turns.empty());
    EXPECT_EQ(turns.front().startMilliseconds, 0);
    EXPECT_EQ(turns.front().cluster, 0); // voice 0 is the voice of the earliest window
    // Inside each 6-second stretch (away from the changes) the clusters heard belong to that voice alone:
    // the two voices never share a cluster, and both are heard.
    std::set<std::int64_t> low;
    std::set<std::int64_t> high;
    for (int segment = 0; segment < 8; ++segment) {
        for (const auto& turn : turns) {
            const std::int64_t from = std::max<std::int64_t>(turn.startMilliseconds, segment * 6000 + 1000);
            const std::int64_t to = std::min<std::int64_t>(turn.endMilliseconds, segment * 6000 + 5000);
            if (to - from >= 500) (segment % 2 == 0 ? low : high).insert(turn.cluster);
        }
    }
    ASSERT_FALSE(low.empty());
    ASSERT_FALSE(high.empty());
    for (const auto cluster : low) EXPECT_FALSE(high.count(cluster)) << cluster;
    for (std::size_t i = 1; i < turns.size(); ++i) EXPECT_GE(turns[i].startMilliseconds, turns[i - 1].endMilliseconds);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(VoiceSplitDiarizer().diarize(folder / "call.wav", RunContext(SystemClock::shared(), stop.get_token())),
                 CancellationError);
}

TEST(VoiceSplitDiarizerTest, UnreadableFilesFailWithTheDecodersError) {
    TestEnvironment environment;
    writeBytes(environment.root() / "x.wav", "not audio");
    EXPECT_THROW(VoiceSplitDiarizer().diarize(environment.root() / "x.wav", RunContext(SystemClock::shared())), FFmpegError);
}

} // namespace
} // namespace lumivane
