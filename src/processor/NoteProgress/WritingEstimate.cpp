#include "processor/NoteProgress/WritingEstimate.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lumivane {

std::string NoteWritingRoute::storageKey() const {
    return kind == Kind::onDevice ? std::string("on-device") : name + "|" + model;
}

std::vector<double> WritingEstimateStore::read(const std::string& key) const {
    std::vector<double> values;
    const auto stored = defaults_->value(key);
    if (!stored || !stored->is_array()) return values;
    for (const auto& item : *stored)
        if (!item.is_number()) return {};
    for (const auto& item : *stored) {
        const auto value = item.get<double>();
        if (std::isfinite(value) && value > 0) values.push_back(value);
    }
    return values;
}

void WritingEstimateStore::append(const std::string& key, double value, std::size_t keep) {
    auto values = read(key);
    values.push_back(value);
    if (values.size() > keep) values.erase(values.begin(), values.end() - static_cast<std::ptrdiff_t>(keep));
    defaults_->setValue(key, values);
}

namespace {
std::optional<double> mean(const std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}
} // namespace

void WritingEstimateStore::recordModelCall(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return;
    append(modelCallKey, std::clamp(seconds, 1.0, 720.0), 8);
}

std::optional<double> WritingEstimateStore::secondsPerModelCall() const { return mean(read(modelCallKey)); }

bool WritingEstimateStore::record(double seconds, long long words, const NoteWritingRoute& route) {
    if (!std::isfinite(seconds) || seconds <= 0.5 || words < 30) return false;
    append(writingRatePrefix + route.storageKey(), seconds / (static_cast<double>(words) / 1000), 10);
    return true;
}

std::vector<double> WritingEstimateStore::samples(const NoteWritingRoute& route) const {
    return read(writingRatePrefix + route.storageKey());
}

std::optional<double> WritingEstimateStore::secondsPerThousandWords(const NoteWritingRoute& route) const {
    return mean(samples(route));
}

} // namespace lumivane
