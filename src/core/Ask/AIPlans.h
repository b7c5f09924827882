#pragma once

#include "core/AIProviders/CloudAIGate.h"
#include "core/Ask/AIPlanLibrary.h"
#include "core/Ask/AskContextBuilder.h"
#include "core/KeepOnDevice/KeepOnDeviceWords.h"
#include "core/Templates/MeetingPlaybook.h"
#include "core/Templates/PlaybookTarget.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lumivane {

// The result of an Ask over a folder, a person or a linked note: a prompt and the clearance under which
// it may be sent, or an answer to show without calling a model.
struct HubAskPlan {
    std::shared_ptr<CloudAIClearance> clearance; // always present, also when nothing is sent
    std::string prompt;                          // empty when answerWithoutModel is present
    std::optional<std::string> keptOutLine;
    std::vector<AskContextBuilder::Candidate> sources; // without transcript lines
    std::optional<std::string> answerWithoutModel;
};

// The result of a playbook run: the route it was planned for, the prompt for that route (and, for the
// user's own key, the clearance), or an answer to show without calling a model.
struct PlaybookRunPlan {
    PlaybookRoute route = PlaybookRoute::thisMac;
    std::shared_ptr<CloudAIClearance> clearance; // only on myKey plans that passed the gate
    std::string prompt;
    std::optional<std::string> keptOutLine;      // only many-meeting myKey plans
    std::vector<AskContextBuilder::Candidate> sources;
    std::optional<std::string> answerWithoutModel;

    // A blank line and the kept-out line, to follow an answer; nothing without a kept-out line.
    std::optional<std::string> keptOutTrailer() const;
};

// What a plan takes from its caller beyond the library: cancellation, the time "now" and the calendar
// that dates headings and date ranges. The defaults are the wall clock and the current time zone and
// locale.
struct AIPlanContext {
    std::stop_token stop;
    std::optional<Instant> now;
    DisplayCalendar calendar;
};

// The plans decide, before any model is called, what one AI request may read and what it sends. They
// read the library only through AIPlanLibrary; every meeting bound for a cloud model passes the cloud
// gate, so meetings kept on this computer are left out of many-meeting plans and make one-meeting
// plans fail. The on-device route passes no gate: nothing leaves the computer. A plan runs on the
// thread that may read the library; only the candidate search may take a while, and the plan checks
// the clearance and the stop token after it.
struct AIPlans {
    static constexpr int onDeviceBudget = 7500;
    static constexpr int liveTranscriptBudget = 6300;
    static constexpr int liveNotesLimit = 1000;
    static constexpr int transcriptOpening = 1500;
    static constexpr int openTodoMeetingLimit = 60;
    static constexpr int cloudMeetingLimit = 8;
    static constexpr int onDeviceMeetingLimit = 3;
    static constexpr int wordsListLimit = 20;

    // Throw CancellationError when stopped after the search.
    static HubAskPlan folderAskPlan(const Uuid& folderID, const std::string& searchText, const std::string& question,
                                    const std::optional<std::string>& profile,
                                    const std::optional<std::string>& noteLanguage, const AIPlanLibrary& library,
                                    const AIPlanContext& context = {});
    static HubAskPlan peopleAskPlan(const std::string& key, const std::string& searchText, const std::string& question,
                                    const std::optional<std::string>& profile,
                                    const std::optional<std::string>& noteLanguage, const AIPlanLibrary& library,
                                    const AIPlanContext& context = {});
    // Nothing when the library has no such note or it links to nothing but itself. Throws
    // MeetingIsKeptOnDevice when the note itself may not be sent.
    static std::optional<HubAskPlan> linkedNoteAskPlan(const Uuid& noteID, const std::string& question,
                                                       const std::optional<std::string>& profile,
                                                       const std::optional<std::string>& noteLanguage,
                                                       const AIPlanLibrary& library, const AIPlanContext& context = {});
    // The written note, then the person's own notes; empty for a meeting with neither.
    static std::string material(const Uuid& meetingID, const AIPlanLibrary& library);

    // Throws MeetingIsKeptOnDevice when a myKey run would read a meeting it must not send, and
    // CancellationError when stopped.
    static PlaybookRunPlan playbookRunPlan(const MeetingPlaybook& playbook, const PlaybookTarget& target,
                                           PlaybookRoute route, const std::optional<std::string>& profile,
                                           const std::optional<std::string>& noteLanguage,
                                           const AIPlanLibrary& library, const AIPlanContext& context = {});
    // A run on the meeting being recorded. Throws MeetingIsKeptOnDevice on myKey for a kept meeting.
    static PlaybookRunPlan liveRunPlan(const MeetingPlaybook& playbook, const AIPlanMeeting& meeting,
                                       PlaybookRoute route, const std::optional<std::string>& profile,
                                       const std::optional<std::string>& noteLanguage, const AIPlanLibrary& library);
};

} // namespace lumivane
