#pragma once

#include "core/base/Uuid.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// A participant a meeting app showed as speaking in one sample.
struct ObservedSpeaker {
    std::string name;
    bool isSelf = false;

    ObservedSpeaker() = default;
    ObservedSpeaker(std::string name, bool isSelf) : name(std::move(name)), isSelf(isSelf) {}

    bool operator==(const ObservedSpeaker&) const = default;
};

// A stretch of recording time during which the app showed one participant speaking.
struct SpeakerSpan {
    std::int64_t startMilliseconds = 0;
    std::int64_t endMilliseconds = 0;
    std::string name;
    std::string app;

    SpeakerSpan() = default;
    // An end before the start is raised to the start.
    SpeakerSpan(std::int64_t startMilliseconds, std::int64_t endMilliseconds, std::string name,
                std::string app);

    std::int64_t durationMilliseconds() const { return endMilliseconds - startMilliseconds; }

    bool operator==(const SpeakerSpan&) const = default;
};

// The spans of one meeting, stored as "speaker-timeline.json".
struct SpeakerTimeline {
    static constexpr int currentVersion = 1;

    int version = currentVersion;
    Uuid meetingID;
    std::vector<SpeakerSpan> spans;

    SpeakerTimeline() = default;
    // Sorts the spans by start; equal starts keep their order.
    SpeakerTimeline(Uuid meetingID, std::vector<SpeakerSpan> spans, int version = currentVersion);

    bool isEmpty() const { return spans.empty(); }
    SpeakerTimeline appending(const std::vector<SpeakerSpan>& more) const;

    nlohmann::json toJson() const;
    // Keeps the file's span order and values as they are. Throws JSONDecodingError.
    static SpeakerTimeline fromJson(const nlohmann::json& json);

    bool operator==(const SpeakerTimeline&) const = default;
};

nlohmann::json toJson(const SpeakerSpan& span);
SpeakerSpan speakerSpanFromJson(const nlohmann::json& json, const std::string& path = {});

// Turns a stream of samples into spans of one named participant each.
class SpeakerTimelineBuilder {
public:
    SpeakerTimelineBuilder(std::int64_t tailMilliseconds, std::int64_t maximumGapMilliseconds)
        : tailMilliseconds_(tailMilliseconds), maximumGapMilliseconds_(maximumGapMilliseconds) {}

    std::int64_t tailMilliseconds() const { return tailMilliseconds_; }
    std::int64_t maximumGapMilliseconds() const { return maximumGapMilliseconds_; }
    // Finished spans, in the order they were closed.
    const std::vector<SpeakerSpan>& spans() const { return spans_; }

    void record(std::int64_t atMilliseconds, const std::vector<ObservedSpeaker>& speakers,
                const std::string& app);
    void closeAll();
    // Finished and open spans, sorted by start and then name; the builder is unchanged.
    std::vector<SpeakerSpan> snapshot() const;
    std::vector<SpeakerSpan> takeFinished();

private:
    struct Open {
        std::int64_t start = 0;
        std::int64_t last = 0;
        std::string app;
    };
    SpeakerSpan closed(const std::string& name, const Open& open) const;

    std::int64_t tailMilliseconds_;
    std::int64_t maximumGapMilliseconds_;
    std::map<std::string, Open> open_;
    std::optional<std::int64_t> lastSample_;
    std::vector<SpeakerSpan> spans_;
};

} // namespace lumivane
