#pragma once

#include "core/KeepOnDevice/KeepDevice.h"
#include "core/base/Instant.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The calendar a date is shown in: its time zone (an Olson name; empty for the process's zone) and
// its locale (empty for the current locale).
struct DisplayCalendar {
    std::string timeZone;
    std::string locale;
};

// Every text the person reads about keeping a meeting on the device.
struct KeepOnDeviceWords {
    static const std::string& syncLine();
    static const std::string& updateLine();
    static const std::string& notSentToKey();
    static const std::string& copyLinkDetail();
    static const std::string& emailDetail();
    static const std::string& handOffDetail();
    static const std::string& keepAllDetail();

    static std::string kept(long long count, KeepDevice device);
    static std::string switchTitle(KeepDevice device);
    static std::string explanation(bool isNote, KeepDevice device);
    static std::string onlineAIOff(bool isNote, KeepDevice device);
    static std::string stoppedInFlight(KeepDevice device);
    static std::string onlyKeptMatched(KeepDevice device);
    static std::optional<std::string> keptOut(long long count, KeepDevice device);
    static std::string shareQuestion(KeepDevice device);
    static std::string copyQuestion(KeepDevice device);
    static std::string copyLinkQuestion(KeepDevice device);
    static std::string emailQuestion(KeepDevice device);
    static std::string shareAnywayButton(KeepDevice device);
    static std::string copyAnywayButton(KeepDevice device);
    static std::string copyLinkButton(KeepDevice device);
    static std::string emailAnywayButton(KeepDevice device);
    static std::string folderToggle(KeepDevice device);
    static std::string folderLine(KeepDevice device);
    static std::string keepAllButton(KeepDevice device);
    static std::string onlyNewButton(KeepDevice device);
    static std::string keepAllQuestion(long long count, std::string_view folderName, KeepDevice device);

    static std::string writtenEarlier(std::optional<Instant> date, KeepDevice device, const DisplayCalendar& calendar);
    static std::vector<std::string> menuLines(KeepDevice device, bool isNote, bool isKept, bool keyWroteNote,
                                              std::optional<Instant> keyNoteDate, bool syncOn,
                                              const std::vector<std::string>& keptExtras,
                                              const DisplayCalendar& calendar);
};

} // namespace lumivane
