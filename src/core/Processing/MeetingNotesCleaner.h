#pragma once

#include "core/Processing/MeetingNotes.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Tidies the structured notes a model wrote, without a model: merges topics about one subject, keeps at
// most seven ordinary topics, puts the overview first and next steps last, and removes repeats, speech
// debris and placeholder owners.
namespace MeetingNotesCleaner {

MeetingNotes clean(const MeetingNotes& notes);
bool hasOverview(const MeetingNotes& notes);
// "Overview" for English summary titles, another language's overview title unchanged, else nothing.
std::optional<std::string> overviewTitle(std::string_view title);

// Building blocks, exposed for their tests.
std::string normalized(std::string_view text);
bool same(std::string_view a, std::string_view b);
bool isDisfluent(std::string_view text);
bool hasDateOrDuration(std::string_view text);
std::string withoutParenthesizedNames(std::string_view text);
std::set<std::string> topicWords(std::string_view title);
std::optional<std::string> validOwner(const std::optional<std::string>& owner);
std::vector<std::int64_t> union_(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b);
MeetingNotesPoint repairDanglingDeadline(const MeetingNotesPoint& point);
MeetingNotesPoint cleanDetails(const MeetingNotesPoint& point);
std::vector<MeetingNotesPoint> deduplicate(const std::vector<MeetingNotesPoint>& points);
MeetingNotesPoint uniqueDetails(const MeetingNotesPoint& point, std::set<std::string>& shown);

} // namespace MeetingNotesCleaner
} // namespace lumivane
