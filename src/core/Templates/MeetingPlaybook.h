#pragma once

#include "core/base/Instant.h"

#include <optional>
#include <string>

namespace lumivane {

enum class PlaybookCategory { afterMeeting, acrossMeetings };
enum class PlaybookMoment { during, before, after, across, role };
enum class PlaybookReads { meeting, live, meetingAndHistory, person, company, folder, week, dates, all };
enum class PlaybookEngine { automatic, thisMac, myKey };

// A playbook: a prompt run over chosen meetings.
struct MeetingPlaybook {
    std::string id;
    std::string name;
    std::string summary;
    PlaybookCategory category = PlaybookCategory::afterMeeting;
    std::string promptBody;
    PlaybookMoment moment = PlaybookMoment::after;
    PlaybookReads reads = PlaybookReads::meeting;
    PlaybookEngine engine = PlaybookEngine::automatic;
    std::optional<Instant> createdAt;
    std::optional<Instant> updatedAt;
    bool prefersThisDevice = false;

    // A missing moment is `across` for a playbook across meetings and `after` otherwise; missing reads
    // are `all` across meetings and `meeting` otherwise.
    static MeetingPlaybook make(std::string id, std::string name, std::string summary, PlaybookCategory category,
                                std::string promptBody, std::optional<PlaybookMoment> moment,
                                std::optional<PlaybookReads> reads, PlaybookEngine engine,
                                std::optional<Instant> createdAt, std::optional<Instant> updatedAt,
                                bool prefersThisDevice);
};

// The prompt of a playbook run over one meeting: the prompt body, the meeting's title and, when given
// (an empty text counts), its note and transcript text; without either, the body and a line saying
// that no material is available yet.
std::string composePlaybookPrompt(const MeetingPlaybook& playbook, const std::string& meetingTitle,
                                  const std::optional<std::string>& noteMarkdown,
                                  const std::optional<std::string>& transcriptText);

} // namespace lumivane
