#include "audio/VoiceSplitDiarizer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <thread>

namespace lumivane {

namespace {

float dot(const std::vector<float>& a, const std::vector<float>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    float sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

void normalise(std::vector<float>& vector) {
    float squares = 0;
    for (const float value : vector) squares += value * value;
    const float length = std::sqrt(squares);
    if (length > 1e-9f) {
        for (float& value : vector) value /= length;
    }
}

std::size_t distinctCount(const std::vector<int>& labels) { return std::set<int>(labels.begin(), labels.end()).size(); }

} // namespace

std::vector<DiarizedTurn> VoiceSplitDiarizer::diarize(const std::filesystem::path& audioURL, const RunContext& context) {
    const Options chosen = options;
    // A background worker at low priority; the caller waits for its result.
    auto work = std::async(std::launch::async, [audioURL, chosen, &context] {
        ::setpriority(PRIO_PROCESS, 0, 10); // this thread only (Linux threads have their own nice value)
        VoiceFeatureExtractor extractor(chosen);
        VoiceAudioReader::read(audioURL, chosen.sampleRate, [&](std::vector<float> block) {
            context.throwIfCancelled();
            extractor.append(block);
        });
        return turns(extractor.frames(), chosen);
    });
    return work.get();
}

std::vector<DiarizedTurn> VoiceSplitDiarizer::diarize(const std::vector<float>& samples, const Options& options) {
    VoiceFeatureExtractor extractor(options);
    extractor.append(samples);
    return turns(extractor.frames(), options);
}

std::vector<DiarizedTurn> VoiceSplitDiarizer::turns(const VoiceFrames& frames, const Options& options) {
    const auto prints = voiceprints(frames, options);
    std::vector<LabelledWindow> windows;
    if (prints.size() >= 2) {
        std::vector<std::vector<float>> vectors;
        for (const auto& print : prints) vectors.push_back(print.vector);
        auto labels = clusterLabels(vectors, options);
        labels = mergedSimilarVoices(labels, prints, frames, speechThreshold(frames.energies), options);
        for (std::size_t i = 0; i < prints.size(); ++i) windows.emplace_back(prints[i].frame, labels[i]);
    } else if (prints.size() == 1) {
        windows.emplace_back(prints[0].frame, 0);
    }
    return mergedTurns(windows, options);
}

float VoiceSplitDiarizer::speechThreshold(const std::vector<float>& energies) {
    std::vector<float> sorted = energies;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const float low = sorted[std::min(n / 10, n - 1)];
    const float high = sorted[std::min(n * 98 / 100, n - 1)];
    float t = (low + 12 > high - 40) ? low + 12 : high - 40;
    if (t <= -50) t = -50;
    return t;
}

std::vector<VoiceSplitDiarizer::Voiceprint> VoiceSplitDiarizer::voiceprints(const VoiceFrames& frames,
                                                                            const Options& options) {
    const auto n = static_cast<std::int64_t>(frames.count());
    if (n == 0) return {};
    const float threshold = speechThreshold(frames.energies);
    const int dims = frames.dimensions;
    const std::int64_t hop = options.windowHopFrames;
    std::vector<Voiceprint> prints;
    for (std::int64_t start = 0; start < n; start += hop) {
        if (start > 0 && n - start < hop) break;
        const std::int64_t end = std::min<std::int64_t>(n, start + options.windowFrames);
        std::vector<std::int64_t> voiced;
        for (std::int64_t f = start; f < end; ++f) {
            if (frames.energies[static_cast<std::size_t>(f)] >= threshold) voiced.push_back(f);
        }
        const auto v = static_cast<std::int64_t>(voiced.size());
        if (v < 20 || static_cast<double>(v) < options.minimumVoicedShare * static_cast<double>(end - start)) continue;
        std::vector<float> vector(static_cast<std::size_t>(2 * dims));
        for (int d = 0; d < dims; ++d) {
            float sum = 0;
            float squares = 0;
            for (const auto f : voiced) {
                const float c = frames.cepstrum(static_cast<std::size_t>(f))[d];
                sum += c;
                squares += c * c;
            }
            const float mean = sum / static_cast<float>(v);
            vector[static_cast<std::size_t>(d)] = mean;
            vector[static_cast<std::size_t>(dims + d)] = std::sqrt(std::max(squares / static_cast<float>(v) - mean * mean, 0.0f));
        }
        prints.push_back({start, std::move(vector)});
    }
    return standardized(std::move(prints));
}

std::vector<VoiceSplitDiarizer::Voiceprint> VoiceSplitDiarizer::standardized(std::vector<Voiceprint> prints) {
    if (prints.empty()) return prints;
    if (prints.size() == 1) {
        normalise(prints[0].vector);
        return prints;
    }
    const std::size_t dims = prints[0].vector.size();
    const auto count = static_cast<float>(prints.size());
    for (std::size_t d = 0; d < dims; ++d) {
        float sum = 0;
        for (const auto& print : prints) sum += print.vector[d];
        const float mean = sum / count;
        float spread = 0;
        for (const auto& print : prints) spread += (print.vector[d] - mean) * (print.vector[d] - mean);
        const float sd = std::sqrt(spread / count);
        for (auto& print : prints) print.vector[d] = sd > 1e-6f ? (print.vector[d] - mean) / sd : 0.0f;
    }
    for (auto& print : prints) normalise(print.vector);
    return prints;
}

int VoiceSplitDiarizer::nearest(const std::vector<float>& vector, const std::vector<std::vector<float>>& centroids) {
    int best = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < centroids.size(); ++i) {
        const float distance = 1 - dot(vector, centroids[i]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::pair<std::vector<std::vector<float>>, std::vector<int>> VoiceSplitDiarizer::kMeans(
    const std::vector<std::vector<float>>& vectors, int k, int iterations) {
    std::uint64_t state = static_cast<std::uint64_t>(k) + 0x6C756D69ULL;
    auto draw = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const std::size_t n = vectors.size();
    std::vector<std::vector<float>> centroids{vectors[draw() % n]};
    while (static_cast<int>(centroids.size()) < k) {
        std::vector<float> distances(n);
        float total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            float best = std::numeric_limits<float>::max();
            for (const auto& centroid : centroids) best = std::min(best, 1 - dot(vectors[i], centroid));
            distances[i] = best;
            total += best * best;
        }
        if (!(total > 0)) break;
        const float u = static_cast<float>(static_cast<double>(draw() % 1000000) / 1000000.0);
        float target = total * u;
        std::size_t chosen = n - 1;
        for (std::size_t i = 0; i < n; ++i) {
            target -= distances[i] * distances[i];
            if (target <= 0) {
                chosen = i;
                break;
            }
        }
        centroids.push_back(vectors[chosen]);
    }
    std::vector<int> labels(n, 0);
    const std::size_t dims = vectors[0].size();
    for (int iteration = 0; iteration < iterations; ++iteration) {
        std::vector<int> next(n);
        for (std::size_t i = 0; i < n; ++i) next[i] = nearest(vectors[i], centroids);
        const bool unchanged = next == labels;
        for (std::size_t c = 0; c < centroids.size(); ++c) {
            std::vector<float> sum(dims, 0.0f);
            bool hasMembers = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (next[i] != static_cast<int>(c)) continue;
                hasMembers = true;
                for (std::size_t d = 0; d < dims && d < vectors[i].size(); ++d) sum[d] += vectors[i][d];
            }
            if (!hasMembers) continue;
            normalise(sum);
            centroids[c] = std::move(sum);
        }
        labels = std::move(next);
        if (unchanged) break;
    }
    return {centroids, labels};
}

std::vector<std::vector<float>> VoiceSplitDiarizer::pruned(const std::vector<std::vector<float>>& centroids,
                                                           const std::vector<int>& labels,
                                                           const std::vector<std::vector<float>>&, const Options& options) {
    std::map<int, std::int64_t> counts;
    for (const int label : labels) ++counts[label];
    const std::int64_t minimum = std::max<std::int64_t>(
        static_cast<std::int64_t>(options.minimumClusterShare * static_cast<double>(labels.size())), options.minimumClusterWindows);
    std::vector<std::vector<float>> kept;
    for (std::size_t c = 0; c < centroids.size(); ++c) {
        if (counts[static_cast<int>(c)] >= minimum) kept.push_back(centroids[c]);
    }
    return kept;
}

float VoiceSplitDiarizer::silhouette(const std::vector<std::vector<float>>& vectors, const std::vector<int>& labels) {
    if (distinctCount(labels) < 2) return 0;
    float total = 0;
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        std::map<int, std::pair<float, int>> table;
        for (std::size_t j = 0; j < vectors.size(); ++j) {
            if (j == i) continue;
            auto& entry = table[labels[j]];
            entry.first += 1 - dot(vectors[i], vectors[j]);
            entry.second += 1;
        }
        const auto own = table.find(labels[i]);
        if (own == table.end() || own->second.second == 0) continue;
        const float a = own->second.first / static_cast<float>(own->second.second);
        std::optional<float> b;
        for (const auto& [label, entry] : table) {
            if (label == labels[i] || entry.second == 0) continue;
            const float mean = entry.first / static_cast<float>(entry.second);
            if (!b || mean < *b) b = mean;
        }
        const float other = b.value_or(a);
        total += (other - a) / std::max({a, other, 1e-6f});
    }
    return total / static_cast<float>(vectors.size());
}

std::vector<int> VoiceSplitDiarizer::smoothed(const std::vector<int>& labels) {
    if (labels.size() < 3) return labels;
    std::vector<int> output = labels;
    for (std::size_t i = 0; i + 2 < labels.size(); ++i) {
        if (labels[i] == labels[i + 2] && labels[i + 1] != labels[i]) output[i + 1] = labels[i];
    }
    return output;
}

std::vector<int> VoiceSplitDiarizer::clusterLabels(const std::vector<std::vector<float>>& vectors, const Options& options) {
    const std::size_t n = vectors.size();
    const std::vector<int> fallback(n, 0);
    if (static_cast<std::int64_t>(n) < 2 * static_cast<std::int64_t>(options.minimumClusterWindows)) return fallback;
    const auto step = std::max<std::int64_t>(
        1, (static_cast<std::int64_t>(n) + options.maximumClusteringWindows - 1) / options.maximumClusteringWindows);
    std::vector<std::vector<float>> sample;
    for (std::size_t i = 0; i < n; i += static_cast<std::size_t>(step)) sample.push_back(vectors[i]);
    const int maxK = std::min(static_cast<int>(sample.size()) / options.minimumClusterWindows, options.maximumSpeakers);
    if (maxK < 2) return fallback;

    std::optional<float> bestScore;
    std::vector<std::vector<float>> bestCentroids;
    for (int k = 2; k <= maxK; ++k) {
        const auto [centroids, labels] = kMeans(sample, k, 25);
        const auto kept = pruned(centroids, labels, sample, options);
        if (kept.size() < 2) continue;
        std::vector<int> sampleLabels;
        for (const auto& vector : sample) sampleLabels.push_back(nearest(vector, kept));
        const float score = silhouette(sample, sampleLabels);
        if (!bestScore || score > *bestScore) {
            bestScore = score;
            bestCentroids = kept;
        }
    }
    if (!bestScore || !(*bestScore >= options.minimumSilhouette)) return fallback;
    std::vector<int> labels;
    for (const auto& vector : vectors) labels.push_back(nearest(vector, bestCentroids));
    return smoothed(labels);
}

double VoiceSplitDiarizer::logDeterminant(const std::vector<std::int64_t>& frameIndices, const VoiceFrames& frames, int dims) {
    const auto d = static_cast<std::size_t>(dims);
    const auto count = static_cast<double>(frameIndices.size());
    std::vector<double> mean(d, 0.0);
    for (const auto f : frameIndices) {
        const float* c = frames.cepstrum(static_cast<std::size_t>(f));
        for (std::size_t a = 0; a < d; ++a) mean[a] += c[a];
    }
    for (auto& value : mean) value /= count;
    std::vector<double> covariance(d * d, 0.0);
    for (const auto f : frameIndices) {
        const float* c = frames.cepstrum(static_cast<std::size_t>(f));
        for (std::size_t a = 0; a < d; ++a) {
            const double da = c[a] - mean[a];
            for (std::size_t b = a; b < d; ++b) covariance[a * d + b] += da * (c[b] - mean[b]);
        }
    }
    for (std::size_t a = 0; a < d; ++a) {
        for (std::size_t b = a; b < d; ++b) {
            covariance[a * d + b] /= count;
            covariance[b * d + a] = covariance[a * d + b];
        }
        covariance[a * d + a] += 1e-4;
    }
    std::vector<double> lower(d * d, 0.0);
    double result = 0;
    for (std::size_t j = 0; j < d; ++j) {
        for (std::size_t k = 0; k <= j; ++k) {
            double v = covariance[j * d + k];
            for (std::size_t t = 0; t < k; ++t) v -= lower[j * d + t] * lower[k * d + t];
            if (k < j) {
                lower[j * d + k] = v / lower[k * d + k];
            } else {
                lower[j * d + j] = std::sqrt(std::max(v, 1e-12));
            }
        }
        result += 2 * std::log(lower[j * d + j]);
    }
    return result;
}

std::vector<int> VoiceSplitDiarizer::mergedSimilarVoices(std::vector<int> labels, const std::vector<Voiceprint>& windows,
                                                         const VoiceFrames& frames, float threshold, const Options& options) {
    const int dims = frames.dimensions;
    const double parameters = dims + dims * (dims + 1) / 2.0;
    const std::int64_t margin = (options.windowFrames - options.windowHopFrames) / 2;
    const auto frameCount = static_cast<std::int64_t>(frames.count());

    auto reduced = [](const std::vector<std::int64_t>& list) {
        if (list.size() <= 4000) return list;
        std::vector<std::int64_t> kept;
        const double n = static_cast<double>(list.size());
        for (int j = 0; j < 4000; ++j) kept.push_back(list[static_cast<std::size_t>(std::floor(n / 4000.0 * j))]);
        return kept;
    };

    while (distinctCount(labels) >= 2) {
        std::map<int, std::vector<std::int64_t>> lists;
        for (std::size_t w = 0; w < windows.size(); ++w) {
            const std::int64_t s = windows[w].frame + margin;
            const std::int64_t e = std::min(frameCount, s + options.windowHopFrames);
            if (s >= e) continue;
            auto& list = lists[labels[w]];
            for (std::int64_t f = s; f < e; ++f) {
                if (frames.energies[static_cast<std::size_t>(f)] >= threshold) list.push_back(f);
            }
        }
        std::optional<std::pair<int, int>> candidate;
        double candidateBIC = 0;
        for (auto a = lists.begin(); a != lists.end(); ++a) {
            for (auto b = std::next(a); b != lists.end(); ++b) {
                const auto listA = reduced(a->second);
                const auto listB = reduced(b->second);
                double deltaBIC = -1;
                if (listA.size() > static_cast<std::size_t>(2 * dims) && listB.size() > static_cast<std::size_t>(2 * dims)) {
                    std::vector<std::int64_t> both = listA;
                    both.insert(both.end(), listB.begin(), listB.end());
                    const auto u = static_cast<double>(both.size());
                    deltaBIC = 0.5 * (u * logDeterminant(both, frames, dims) -
                                      static_cast<double>(listA.size()) * logDeterminant(listA, frames, dims) -
                                      static_cast<double>(listB.size()) * logDeterminant(listB, frames, dims)) -
                               parameters * (options.bicPenalty * 0.5) * std::log(u);
                }
                if (!candidate || deltaBIC < candidateBIC) {
                    candidate = {a->first, b->first};
                    candidateBIC = deltaBIC;
                }
            }
        }
        if (!candidate || !(candidateBIC < 0)) break;
        for (int& label : labels) {
            if (label == candidate->second) label = candidate->first;
        }
    }
    std::map<int, int> numbers;
    for (int& label : labels) {
        const auto found = numbers.try_emplace(label, static_cast<int>(numbers.size())).first;
        label = found->second;
    }
    return labels;
}

std::vector<DiarizedTurn> VoiceSplitDiarizer::mergedTurns(const std::vector<LabelledWindow>& windows, const Options& options) {
    const double msPerFrame = static_cast<double>(options.frameHop) / options.sampleRate * 1000;
    const std::int64_t margin = (options.windowFrames - options.windowHopFrames) / 2;
    const std::int64_t hop = options.windowHopFrames;
    std::vector<DiarizedTurn> turns;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto [start, label] = windows[i];
        const bool joinedBefore = i > 0 && windows[i - 1].first + hop == start;
        const bool joinedAfter = i + 1 < windows.size() && start + hop == windows[i + 1].first;
        const std::int64_t fromFrame = joinedBefore ? start + margin : start;
        const std::int64_t toFrame = joinedAfter ? start + margin + hop : start + options.windowFrames;
        const auto begin = static_cast<std::int64_t>(std::round(msPerFrame * static_cast<double>(fromFrame)));
        const auto end = static_cast<std::int64_t>(std::round(msPerFrame * static_cast<double>(toFrame)));
        if (joinedBefore && !turns.empty() && turns.back().cluster == label) {
            turns.back().endMilliseconds = end;
        } else {
            turns.push_back({begin, std::max(begin, end), label});
        }
    }
    return turns;
}

} // namespace lumivane
