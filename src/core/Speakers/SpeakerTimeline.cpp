#include "core/Speakers/SpeakerTimeline.h"

#include "core/Speakers/SpeakerText.h"

#include <algorithm>
#include <set>

namespace lumivane {

namespace {

void sortByStart(std::vector<SpeakerSpan>& spans) {
    std::stable_sort(spans.begin(), spans.end(), [](const SpeakerSpan& a, const SpeakerSpan& b) {
        return a.startMilliseconds < b.startMilliseconds;
    });
}

const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) throw SpeakerTimelineDecodingError("Expected an object.");
    const auto found = object.find(key);
    if (found == object.end()) throw SpeakerTimelineDecodingError(std::string("Missing key \"") + key + "\".");
    return *found;
}

std::int64_t integer(const nlohmann::json& object, const char* key) {
    const auto& value = member(object, key);
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
            throw SpeakerTimelineDecodingError(std::string("\"") + key + "\" is out of range.");
        }
        return value.get<std::int64_t>();
    }
    throw SpeakerTimelineDecodingError(std::string("\"") + key + "\" is not an integer.");
}

std::string text(const nlohmann::json& object, const char* key) {
    const auto& value = member(object, key);
    if (!value.is_string()) throw SpeakerTimelineDecodingError(std::string("\"") + key + "\" is not text.");
    return value.get<std::string>();
}

} // namespace

SpeakerSpan::SpeakerSpan(std::int64_t start, std::int64_t end, std::string name, std::string app)
    : startMilliseconds(start), endMilliseconds(std::max(end, start)), name(std::move(name)), app(std::move(app)) {}

SpeakerTimeline::SpeakerTimeline(Uuid meetingID, std::vector<SpeakerSpan> spans, int version)
    : version(version), meetingID(meetingID), spans(std::move(spans)) {
    sortByStart(this->spans);
}

SpeakerTimeline SpeakerTimeline::appending(const std::vector<SpeakerSpan>& more) const {
    std::vector<SpeakerSpan> all = spans;
    all.insert(all.end(), more.begin(), more.end());
    return SpeakerTimeline(meetingID, std::move(all), version);
}

nlohmann::json toJson(const SpeakerSpan& span) {
    return {{"startMilliseconds", span.startMilliseconds},
            {"endMilliseconds", span.endMilliseconds},
            {"name", span.name},
            {"app", span.app}};
}

SpeakerSpan speakerSpanFromJson(const nlohmann::json& json) {
    SpeakerSpan span;
    span.startMilliseconds = integer(json, "startMilliseconds");
    span.endMilliseconds = integer(json, "endMilliseconds");
    span.name = text(json, "name");
    span.app = text(json, "app");
    return span;
}

nlohmann::json SpeakerTimeline::toJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& span : spans) list.push_back(lumivane::toJson(span));
    return {{"version", version}, {"meetingID", meetingID.uuidString()}, {"spans", std::move(list)}};
}

SpeakerTimeline SpeakerTimeline::fromJson(const nlohmann::json& json) {
    SpeakerTimeline timeline;
    const std::int64_t version = integer(json, "version");
    if (version < INT32_MIN || version > INT32_MAX) throw SpeakerTimelineDecodingError("\"version\" is out of range.");
    timeline.version = static_cast<int>(version);
    const auto id = Uuid::parse(text(json, "meetingID"));
    if (!id) throw SpeakerTimelineDecodingError("\"meetingID\" is not an identifier.");
    timeline.meetingID = *id;
    const auto& list = member(json, "spans");
    if (!list.is_array()) throw SpeakerTimelineDecodingError("\"spans\" is not a list.");
    for (const auto& span : list) timeline.spans.push_back(speakerSpanFromJson(span));
    return timeline;
}

SpeakerSpan SpeakerTimelineBuilder::closed(const std::string& name, const Open& open) const {
    return SpeakerSpan(open.start, std::max(open.last + tailMilliseconds_, open.start), name, open.app);
}

void SpeakerTimelineBuilder::record(std::int64_t t, const std::vector<ObservedSpeaker>& speakers,
                                    const std::string& app) {
    if (lastSample_ && (t < *lastSample_ || t - *lastSample_ > maximumGapMilliseconds_)) closeAll();
    lastSample_ = t;

    std::set<std::string> active;
    for (const auto& speaker : speakers) {
        if (speaker.isSelf) continue;
        std::string name = speaker_text::trimWhitespace(speaker.name);
        if (!name.empty()) active.insert(std::move(name));
    }
    for (auto it = open_.begin(); it != open_.end();) {
        if (active.contains(it->first)) {
            ++it;
            continue;
        }
        spans_.push_back(closed(it->first, it->second));
        it = open_.erase(it);
    }
    for (const auto& name : active) {
        const auto found = open_.find(name);
        if (found != open_.end()) {
            found->second.last = t;
        } else {
            open_.emplace(name, Open{t, t, app});
        }
    }
}

void SpeakerTimelineBuilder::closeAll() {
    for (const auto& [name, open] : open_) spans_.push_back(closed(name, open));
    open_.clear();
    lastSample_.reset();
}

std::vector<SpeakerSpan> SpeakerTimelineBuilder::snapshot() const {
    std::vector<SpeakerSpan> all = spans_;
    for (const auto& [name, open] : open_) all.push_back(closed(name, open));
    std::stable_sort(all.begin(), all.end(), [](const SpeakerSpan& a, const SpeakerSpan& b) {
        if (a.startMilliseconds != b.startMilliseconds) return a.startMilliseconds < b.startMilliseconds;
        return a.name < b.name;
    });
    return all;
}

std::vector<SpeakerSpan> SpeakerTimelineBuilder::takeFinished() {
    std::vector<SpeakerSpan> finished;
    finished.swap(spans_);
    return finished;
}

} // namespace lumivane
