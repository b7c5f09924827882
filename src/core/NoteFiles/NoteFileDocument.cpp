#include "core/NoteFiles/NoteFileSource.h"

#include "core/Links/NoteLinks.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Models/TranscriptDocument.h"
#include "core/NoteAnchors.h"
#include "core/Notes/MarkdownNoteParser.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

#include <unicode/datefmt.h>
#include <unicode/listformatter.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <cmath>
#include <memory>

namespace lumivane::NoteFileSource {

namespace {

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    return text.toUTF8String(out);
}

int64_t roundedSeconds(double seconds)
{
    return static_cast<int64_t>(std::llround(seconds));
}

std::string fullDate(double startedAt, const icu::Locale& locale, const icu::TimeZone& timeZone)
{
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
    if (!formatter) {
        return {};
    }
    formatter->setTimeZone(timeZone);
    icu::UnicodeString text;
    formatter->format(startedAt * 1000.0, text);
    return utf8(text);
}

std::string lengthLine(double seconds, const icu::Locale& locale)
{
    const int64_t minutesTotal = static_cast<int64_t>(std::llround(seconds / 60.0));
    const int64_t rounded = minutesTotal * 60;
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat formatter(locale, UMEASFMT_WIDTH_SHORT, status);
    if (U_FAILURE(status)) {
        return {};
    }
    std::vector<icu::Measure> measures;
    const auto add = [&](int64_t amount, icu::MeasureUnit* unit) {
        if (amount == 0 || U_FAILURE(status)) {
            delete unit;
            return;
        }
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(amount)), unit, status);
    };
    if (seconds >= 3600) {
        add(rounded / 3600, icu::MeasureUnit::createHour(status));
        add((rounded % 3600) / 60, icu::MeasureUnit::createMinute(status));
    } else {
        add(rounded / 60, icu::MeasureUnit::createMinute(status));
    }
    if (U_FAILURE(status) || measures.empty()) {
        return {};
    }
    icu::UnicodeString text;
    icu::FieldPosition position;
    formatter.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    if (U_FAILURE(status)) {
        return {};
    }
    return text::replacingAll(utf8(text), ",", "");
}

std::string peopleLine(const std::vector<std::string>& names, int64_t unnamed, const icu::Locale& locale)
{
    const auto joined = text::joined(names, ", ");
    if (unnamed >= 1) {
        return joined + " +" + std::to_string(unnamed);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(locale, status));
    if (U_FAILURE(status) || !formatter) {
        return joined;
    }
    std::vector<icu::UnicodeString> items;
    for (const auto& name : names) {
        items.push_back(icu::UnicodeString::fromUTF8(name));
    }
    icu::UnicodeString text;
    formatter->format(items.data(), static_cast<int32_t>(items.size()), text, status);
    const auto formatted = U_SUCCESS(status) ? utf8(text) : std::string();
    return formatted.empty() ? joined : formatted;
}

std::string clean(std::string_view text)
{
    static const text::IcuRegex codeSpan("`([^`]*)`");
    static const text::IcuRegex starEmphasis(R"((?<![*\w])\*([^*\n]+)\*(?![*\w]))");
    static const text::IcuRegex underscoreEmphasis(R"((?<![_\w])_([^_\n]+)_(?![_\w]))");
    auto cleaned = codeSpan.replaceAll(text, "$1");
    cleaned = starEmphasis.replaceAll(cleaned, "$1");
    cleaned = underscoreEmphasis.replaceAll(cleaned, "$1");
    return text::replacingAll(cleaned, "  ", " ");
}

bool isWebAddress(const std::string& destination)
{
    return text::startsWith(text::lowercased(destination), "http");
}

} // namespace

Meeting Meeting::from(const MeetingMetadata& metadata)
{
    Meeting meeting;
    meeting.title = metadata.title;
    meeting.startedAt = metadata.startedAt.secondsSince1970();
    if (metadata.totalDurationSeconds) {
        meeting.durationSeconds = *metadata.totalDurationSeconds;
    } else if (metadata.endedAt) {
        meeting.durationSeconds = *metadata.endedAt - metadata.startedAt;
    }
    if (metadata.calendarEvent) {
        meeting.people = metadata.calendarEvent->attendeeNames;
        meeting.unnamedPeople = metadata.calendarEvent->unnamedAttendeeCount;
    }
    meeting.isNote = metadata.kind == std::string(MeetingMetadata::noteKind);
    return meeting;
}

std::vector<std::string> meta(const Meeting& meeting, const icu::Locale& locale, const icu::TimeZone& timeZone)
{
    std::vector<std::string> lines{fullDate(meeting.startedAt, locale, timeZone)};
    if (!meeting.isNote && meeting.durationSeconds && *meeting.durationSeconds >= 60) {
        lines.push_back(lengthLine(*meeting.durationSeconds, locale));
    }
    std::vector<std::string> names;
    for (const auto& name : meeting.people) {
        auto trimmed = text::trimmed(name);
        if (!trimmed.empty()) {
            names.push_back(std::move(trimmed));
        }
    }
    if (!names.empty()) {
        lines.push_back(peopleLine(names, meeting.unnamedPeople, locale));
    }
    return lines;
}

std::vector<Inline> merged(const std::vector<Inline>& runs)
{
    std::vector<Inline> joined;
    for (const auto& run : runs) {
        const bool joinable = run.kind == Inline::Kind::text || run.kind == Inline::Kind::strong;
        if (joinable && !joined.empty() && joined.back().kind == run.kind) {
            joined.back().text += run.text;
        } else {
            joined.push_back(run);
        }
    }
    return joined;
}

std::vector<Inline> emphasis(std::string_view text)
{
    std::vector<Inline> runs;
    std::string_view rest = text;
    while (true) {
        const auto open = rest.find("**");
        if (open == std::string_view::npos) {
            break;
        }
        const auto close = rest.find("**", open + 2);
        if (close == std::string_view::npos || close == open + 2) {
            break;
        }
        runs.push_back(Inline::plain(clean(rest.substr(0, open))));
        runs.push_back(Inline::strong(clean(rest.substr(open + 2, close - open - 2))));
        rest = rest.substr(close + 2);
    }
    runs.push_back(Inline::plain(clean(rest)));
    std::erase_if(runs, [](const Inline& run) { return run.text.empty(); });
    return runs;
}

std::vector<Inline> inlines(std::string_view source)
{
    static const text::IcuRegex gapBeforePunctuation(R"(\s+([.,;:!?]))");
    static const text::IcuRegex trailingSpace(R"(\s+$)");

    std::vector<std::string> times;
    for (const double seconds : NoteAnchors::anchors(source)) {
        times.push_back(timeText(roundedSeconds(seconds)));
    }
    const auto text = gapBeforePunctuation.replaceAll(NoteAnchors::strippingAnchors(source), "$1");

    const auto units = toUtf16(text);
    std::vector<Inline> runs;
    size_t at = 0;
    const auto appendStretch = [&](size_t from, size_t to) {
        for (auto& run : emphasis(toUtf8(std::u16string_view(units).substr(from, to - from)))) {
            runs.push_back(std::move(run));
        }
    };
    for (const auto& link : NoteLinks::links(text, true)) {
        appendStretch(at, static_cast<size_t>(link.range.location));
        runs.push_back(Inline::link(NoteLinks::unescapedLabel(link.rawLabel),
                                    isWebAddress(link.destination) ? std::optional(link.destination) : std::nullopt));
        at = static_cast<size_t>(link.range.end());
    }
    appendStretch(at, units.size());

    runs = merged(runs);
    if (!runs.empty() && runs.back().kind == Inline::Kind::text) {
        runs.back().text = trailingSpace.replaceAll(runs.back().text, "");
        if (runs.back().text.empty()) {
            runs.pop_back();
        }
    }
    for (auto& time : times) {
        runs.push_back(Inline::time(std::move(time)));
    }
    return runs;
}

std::vector<Block> convert(const std::vector<NoteBlock>& blocks)
{
    std::vector<Block> converted;
    bool decisions = false;
    for (const auto& block : blocks) {
        switch (block.kind) {
        case NoteBlock::Kind::heading: {
            std::string heading;
            for (const auto& run : inlines(block.text)) {
                heading += run.text;
            }
            heading = text::trimmedHorizontal(heading);
            if (heading.empty()) {
                break;
            }
            decisions = text::lowercased(heading) == "decisions";
            converted.push_back(Block::makeHeading(std::move(heading)));
            break;
        }
        case NoteBlock::Kind::paragraph:
        case NoteBlock::Kind::quote: {
            auto runs = inlines(block.text);
            if (!runs.empty()) {
                converted.push_back(Block::makeParagraph(std::move(runs)));
            }
            break;
        }
        case NoteBlock::Kind::bullets: {
            ListBlock list;
            bool hasBoxes = false;
            for (const auto& bullet : block.bullets) {
                ListItem item;
                item.content = inlines(bullet.text);
                item.checked = bullet.checked;
                hasBoxes = hasBoxes || bullet.checked.has_value();
                for (const auto& nested : bullet.nestedItems) {
                    item.children.push_back(inlines(nested.text));
                }
                list.items.push_back(std::move(item));
            }
            list.kind = decisions && !hasBoxes ? ListBlock::Kind::decisions : ListBlock::Kind::bullets;
            converted.push_back(Block::makeList(std::move(list)));
            break;
        }
        case NoteBlock::Kind::ordered: {
            ListBlock list;
            list.kind = ListBlock::Kind::ordered;
            for (const auto& text : block.items) {
                list.items.push_back(ListItem{inlines(text), std::nullopt, {}});
            }
            converted.push_back(Block::makeList(std::move(list)));
            break;
        }
        case NoteBlock::Kind::code:
            if (!block.text.empty()) {
                converted.push_back(Block::makeParagraph({Inline::plain(block.text)}));
            }
            break;
        case NoteBlock::Kind::rule:
            break;
        }
    }
    return converted;
}

Document document(std::string_view markdown, const Meeting& meeting, const std::vector<TranscriptSegment>& transcript,
                  const icu::Locale& locale, const icu::TimeZone& timeZone)
{
    auto blocks = MarkdownNoteParser::parseBlocks(markdown);
    if (!blocks.empty() && blocks.front().kind == NoteBlock::Kind::heading && blocks.front().level == 1) {
        blocks.erase(blocks.begin());
    }
    Document result;
    result.title = text::trimmed(meeting.title);
    if (result.title.empty()) {
        result.title = meeting.isNote ? "Untitled note" : "Untitled meeting";
    }
    result.meta = meta(meeting, locale, timeZone);
    result.blocks = convert(blocks);
    for (const auto& segment : transcript) {
        auto spoken = text::trimmed(segment.text);
        if (spoken.empty()) {
            continue;
        }
        auto speaker = text::trimmed(segment.speaker);
        if (speaker.empty()) {
            speaker = "Speaker";
        }
        const auto seconds = roundedSeconds(static_cast<double>(segment.startMilliseconds) / 1000.0);
        result.transcript.push_back(TranscriptLine{std::move(speaker), timeText(seconds), std::move(spoken)});
    }
    return result;
}

} // namespace lumivane::NoteFileSource
