#pragma once

#include "core/OnDeviceNotes/OnDeviceNoteWriter.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/concurrency/FakeClock.h"

#include <algorithm>

#include <mutex>
#include <string>
#include <vector>

namespace lumivane::testing {

// Collects the pipeline's diagnostic lines for one test.
class DiagnosticsCapture {
public:
    DiagnosticsCapture() {
        ProcessingDiagnostics::setSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~DiagnosticsCapture() { ProcessingDiagnostics::setSink({}); }

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const std::string& line) const {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

inline NumberedSentence sentence(std::int64_t id, std::string text, std::int64_t start = 0, std::string speaker = "Me") {
    return {id, start, std::move(speaker), std::move(text)};
}

inline Cited cited(std::string text, SentenceIDs ids, std::vector<CitedDetail> details = {}) {
    return {std::move(text), std::move(ids), std::move(details)};
}

// Chunk notes that cite the chunk's sentences under one topic.
inline ChunkNotes notesFor(const std::vector<NumberedSentence>& sentences, const std::string& title = "Topic") {
    ChunkNotes notes;
    Topic topic{title, {}};
    static const char* const subjects[] = {"budget", "launch", "hiring", "pricing", "roadmap",
                                           "security", "design", "support", "travel", "billing"};
    for (const auto& s : sentences) {
        topic.points.push_back(cited("Point " + std::to_string(s.id) + " settles the " +
                                         subjects[static_cast<std::size_t>(s.id) % 10] + " question",
                                     {s.id}));
    }
    notes.topics.push_back(topic);
    notes.titleHint = sentences.empty() ? "" : "Hint " + std::to_string(sentences.front().id);
    return notes;
}

} // namespace lumivane::testing
