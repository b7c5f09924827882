#include "core/Speakers/SpeakerTimeline.h"

#include "core/json/JSONReading.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <set>

namespace lumivane {

namespace {

void sortByStart(std::vector<SpeakerSpan>& spans) {
    std::stable_sort(spans.begin(), spans.end(), [](const SpeakerSpan& a, const SpeakerSpan& b) {
        return a.startMilliseconds < b.startMilliseconds;
    });
}

} // namespace

SpeakerSpan::SpeakerSpan(std::int64_t start, std::int64_t end, std::string name, std::string app)
    : startMilliseconds(start), endMilliseconds(std::max(end, start)), name(std::move(name)),
      app(std::move(app)) {}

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

SpeakerSpan speakerSpanFromJson(const nlohmann::json& json, const std::string& path) {
    const JSONObjectReader reader(json, path);
    SpeakerSpan span;
    span.startMilliseconds = reader.integer("startMilliseconds");
    span.endMilliseconds = reader.integer("endMilliseconds");
    span.name = reader.string("name");
    span.app = reader.string("app");
    return span;
}

nlohmann::json SpeakerTimeline::toJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& span : spans)
        list.push_back(lumivane::toJson(span));
    return {{"version", version}, {"meetingID", meetingID.uuidString()}, {"spans", std::move(list)}};
}

SpeakerTimeline SpeakerTimeline::fromJson(const nlohmann::json& json) {
    const JSONObjectReader reader(json);
    SpeakerTimeline timeline;
    const std::int64_t version = reader.integer("version");
    if (version < INT32_MIN || version > INT32_MAX)
        reader.fail("version", "is out of range");
    timeline.version = static_cast<int>(version);
    timeline.meetingID = reader.uuid("meetingID");
    const nlohmann::json* list = reader.find("spans");
    if (list == nullptr || !list->is_array())
        reader.fail("spans", "is not a list");
    for (std::size_t i = 0; i < list->size(); ++i) {
        timeline.spans.push_back(
            speakerSpanFromJson((*list)[i], reader.pathOf("spans") + "[" + std::to_string(i) + "]"));
    }
    return timeline;
}

SpeakerSpan SpeakerTimelineBuilder::closed(const std::string& name, const Open& open) const {
    return SpeakerSpan(open.start, std::max(open.last + tailMilliseconds_, open.start), name, open.app);
}

void SpeakerTimelineBuilder::record(std::int64_t t, const std::vector<ObservedSpeaker>& speakers,
                                    const std::string& app) {
    if (lastSample_ && (t < *lastSample_ || t - *lastSample_ > maximumGapMilliseconds_))
        closeAll();
    lastSample_ = t;

    std::set<std::string> active;
    for (const auto& speaker : speakers) {
        if (speaker.isSelf)
            continue;
        std::string name = text::trimmed(speaker.name);
        if (!name.empty())
            active.insert(std::move(name));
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
    for (const auto& [name, open] : open_)
        spans_.push_back(closed(name, open));
    open_.clear();
    lastSample_.reset();
}

std::vector<SpeakerSpan> SpeakerTimelineBuilder::snapshot() const {
    std::vector<SpeakerSpan> all = spans_;
    for (const auto& [name, open] : open_)
        all.push_back(closed(name, open));
    std::stable_sort(all.begin(), all.end(), [](const SpeakerSpan& a, const SpeakerSpan& b) {
        if (a.startMilliseconds != b.startMilliseconds)
            return a.startMilliseconds < b.startMilliseconds;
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
