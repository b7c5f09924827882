#pragma once

#include "core/KeepOnDevice/KeepOnDeviceWords.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

// The fixed words of the pages shown while a note is written and after.
namespace WritingNoteWords {
const std::string& headline();
const std::string& cancel();
const std::string& cancelling();
const std::string& readTranscript();
const std::string& myNotes();
const std::string& ready();
const std::string& notFinished();
std::string privacy(KeepDevice device);
// The status row's label for screen readers: the headline, then the detail with a lower-case start.
std::string announcement(const std::optional<std::string>& detail);
// A failure message as one line without the "Try again" advice; nothing when it is blank.
std::optional<std::string> reasonLine(std::string_view reason);
} // namespace WritingNoteWords

// Which title the writing page shows.
namespace WritingNoteTitle {
enum class Source { typed, stored, calendar, notes, placeholder };
struct Display {
    std::string text;
    Source source = Source::placeholder;
    bool isPlaceholder() const { return source == Source::placeholder; }
    bool operator==(const Display&) const = default;
};
const std::string& placeholder();
// `titleFromText` takes a title from the typed notes' text (the note documents' title rule).
Display display(std::string_view draft, std::string_view storedTitle, const std::optional<std::string>& calendarTitle,
                const std::optional<std::string>& typedNotes,
                const std::function<std::optional<std::string>(std::string_view)>& titleFromText = {});
} // namespace WritingNoteTitle

// What the writing page shows beside the progress.
struct WritingNoteExtra {
    enum class Kind { myNotes, readTranscript, nothing };
    Kind kind = Kind::nothing;
    std::string text; // myNotes only

    bool isMyNotes() const { return kind == Kind::myNotes; }
    bool operator==(const WritingNoteExtra&) const = default;

    static WritingNoteExtra resolve(const std::optional<std::string>& typedNotes, bool hasTranscript, bool transcriptIsOpen);
};

// The placeholder sections that stand for the note's sections until they stream in.
struct WritingGhostShape {
    double heading = 0;
    std::vector<double> bullets;
    bool operator==(const WritingGhostShape&) const = default;

    static constexpr double inkShare = 0.075;
    static const std::array<WritingGhostShape, 2>& shapes();
    static int before(bool hasMyNotes);
    static int count(int streamedSections, bool hasMyNotes);
    static std::vector<std::pair<int, WritingGhostShape>> ghosts(int streamedSections, bool hasMyNotes);
};

// Timing and opacity of the breathing mark and ghosts.
namespace WritingBreathing {
inline constexpr double halfPeriod = 1.8;
inline constexpr double markLow = 0.45;
inline constexpr double ghostLow = 0.5;
inline bool breathes(bool reduceMotion) { return !reduceMotion; }
inline double opacity(bool inhaled, double low, bool reduceMotion) { return inhaled || reduceMotion ? 1.0 : low; }
} // namespace WritingBreathing

} // namespace lumivane
