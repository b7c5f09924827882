#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"

#include <ctime>

namespace lumivane {

namespace {

std::tm localTime(Instant instant) {
    const auto seconds = static_cast<std::time_t>(instant.secondsSince1970());
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

std::string formatted(const std::tm& parts, const char* format) {
    char text[64];
    const auto length = std::strftime(text, sizeof text, format, &parts);
    return std::string(text, length);
}

std::string replacing(std::string text, const std::string& placeholder, const std::string& value) {
    if (const auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), value);
    return text;
}

// The notice line of one recording saved after the app closed: today, yesterday or an earlier day.
std::string homeLine(Instant startedAt, Instant now) {
    const std::tm started = localTime(startedAt);
    const std::tm today = localTime(now);
    std::tm dayBefore = today;
    dayBefore.tm_mday -= 1;
    dayBefore.tm_hour = 12;
    std::mktime(&dayBefore);
    const std::string time = formatted(started, "%H:%M");
    const auto sameDay = [](const std::tm& a, const std::tm& b) {
        return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
    };
    if (sameDay(started, today))
        return replacing(appText("Your %@ recording was saved after Lumivane closed."), "%@", time);
    if (sameDay(started, dayBefore))
        return replacing(appText("Your recording from yesterday at %@ was saved after Lumivane closed."), "%@", time);
    return replacing(replacing(appText("Your recording from %1$@ at %2$@ was saved after Lumivane closed."), "%1$@",
                               formatted(started, "%-d %B %Y")),
                     "%2$@", time);
}

} // namespace

Task<> LumivaneAppModel::handOverRecoveredRecordings(std::vector<RecoveredRecording> rebuilt) {
    const auto self = shared_from_this();
    if (rebuilt.empty())
        co_return;
    auto worker = std::make_shared<SerialExecutor>("app.recovery-index");
    for (const auto& recovered : rebuilt) {
        reloadMeetingsAfterUpdate(recovered.id);
        if (const auto* listed = listedMeeting(recovered.id); listed && database) {
            auto* index = database.get();
            try {
                auto indexing = offMain(*worker, *services_.main,
                                        [index, record = listed->metadata] { index->upsertMeeting(record); });
                co_await indexing;
            } catch (const std::exception&) {
                // The meeting is queued all the same; the next index catch-up brings its row.
            }
        }
        if (processingQueue.enqueue(recovered.id, true, false))
            logTranscription("enqueued id=" + recovered.id.uuidString() + " reason=crash-recovery");
    }
    drainProcessingQueue();

    const RecoveredRecording last = rebuilt.back();
    const std::string message =
        rebuilt.size() == 1 ? homeLine(last.startedAt, now())
                            : replacing(appText("%lld recordings were saved after Lumivane closed."), "%lld",
                                        std::to_string(rebuilt.size()));
    AppNotice saved = AppNotice::make(appText("Recording saved"), message, AppNotice::Kind::info);
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    saved.action = AppNotice::Action{appText("Open"), [weak, id = last.id] {
                                         const auto model = weak.lock();
                                         if (!model)
                                             return;
                                         if (model->openNote)
                                             model->openNote(id, ContentPage::home());
                                         model->services_.crashRecovery->markOpened(id);
                                     }};
    saved.meetingID = last.id;
    saved.needsAction = true;
    saved.needsYouKind = NeedsYouKind::recovery;
    saved.noticeKey = "recovered:" + last.id.uuidString();
    postProcessingNotice(std::move(saved));
}

} // namespace lumivane
